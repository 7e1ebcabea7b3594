// The product's folders are floors: base/ at the bottom depends on nothing
// else, each subsystem stands on base/ alone, and app/ (the driver) on top
// may use them all. An include points down, never up or sideways, and no
// two files include each other, directly or round a longer circle. The
// allowed arrows are listed in the "Layers" section of docs/developing.md;
// scripts/include-graph.sh prints the arrows as they are.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSources = VELLOX_SOURCE_DIR;

const std::vector<std::string> kSubsystems = {"checks", "trust", "payload", "launch", "ui"};

// Subsystem-to-subsystem arrows the project allows, each with its reason in
// docs/developing.md. There are none today.
const std::set<std::pair<std::string, std::string>> kAllowedBetweenSubsystems = {};

struct Include {
    std::string from;  // the including file, relative to the source root
    std::string to;    // the included file, relative to the source root
};

std::string TopFolder(const std::string& path)
{
    return path.substr(0, path.find('/'));
}

bool IsProductFolder(const std::string& folder)
{
    return folder == "base" || folder == "app" ||
           std::find(kSubsystems.begin(), kSubsystems.end(), folder) != kSubsystems.end();
}

// Every quoted include in the product's sources and resource scripts under
// root whose target lies in a product folder. A name without a folder is
// the including file's neighbour.
std::vector<Include> ProductIncludes(const fs::path& root)
{
    static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<Include> found;
    for (const std::string folder : {"base", "checks", "trust", "payload", "launch", "ui", "app"}) {
        if (!fs::is_directory(root / folder))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp" && extension != ".rc"))
                continue;
            const std::string from = fs::relative(entry.path(), root).generic_string();
            std::ifstream file(entry.path());
            std::string line;
            std::smatch match;
            while (std::getline(file, line)) {
                if (!std::regex_search(line, match, include))
                    continue;
                std::string to = match[1];
                if (to.find('/') == std::string::npos)
                    to = fs::path(from).parent_path().generic_string() + "/" + to;
                if (IsProductFolder(TopFolder(to)))
                    found.push_back({from, to});
            }
        }
    }
    return found;
}

bool ArrowAllowed(const std::string& from, const std::string& to)
{
    if (from == "base")
        return to == "base";
    if (from == "app" || to == from || to == "base")
        return true;
    return kAllowedBetweenSubsystems.count({from, to}) != 0;
}

std::vector<std::string> LayerViolations(const std::vector<Include>& includes)
{
    std::vector<std::string> violations;
    for (const Include& include : includes) {
        if (!ArrowAllowed(TopFolder(include.from), TopFolder(include.to)))
            violations.push_back(include.from + " -> " + include.to);
    }
    return violations;
}

// One circle of files that include each other, as "a -> b -> a", or empty.
std::string IncludeCircle(const std::vector<Include>& includes)
{
    std::map<std::string, std::vector<std::string>> edges;
    for (const Include& include : includes)
        edges[include.from].push_back(include.to);

    enum class Mark { Unseen, OnPath, Done };
    std::map<std::string, Mark> marks;
    std::vector<std::string> path;
    std::string circle;

    auto visit = [&](auto& self, const std::string& file) -> void {
        marks[file] = Mark::OnPath;
        path.push_back(file);
        for (const std::string& next : edges[file]) {
            if (!circle.empty())
                return;
            if (marks[next] == Mark::OnPath) {
                for (auto it = std::find(path.begin(), path.end(), next); it != path.end(); ++it)
                    circle += *it + " -> ";
                circle += next;
                return;
            }
            if (marks[next] == Mark::Unseen)
                self(self, next);
        }
        path.pop_back();
        marks[file] = Mark::Done;
    };
    for (const auto& [file, targets] : edges) {
        if (circle.empty() && marks[file] == Mark::Unseen)
            visit(visit, file);
    }
    return circle;
}

class TempTree {
public:
    TempTree()
    {
        std::string name = (fs::temp_directory_path() / "include_rule_XXXXXX").string();
        if (mkdtemp(name.data()) == nullptr)
            ADD_FAILURE() << "cannot make " << name;
        root_ = name;
    }
    ~TempTree() { fs::remove_all(root_); }
    void Write(const std::string& file, const std::string& text)
    {
        fs::create_directories((root_ / file).parent_path());
        std::ofstream(root_ / file) << text;
    }
    const fs::path& root() const { return root_; }

private:
    fs::path root_;
};

TEST(IncludeRule, TheProductsIncludesPointDownOnly)
{
    const std::vector<Include> includes = ProductIncludes(kSources);
    for (const std::string& violation : LayerViolations(includes))
        ADD_FAILURE() << violation << " points up or sideways";
    EXPECT_EQ(IncludeCircle(includes), "");
}

TEST(IncludeRule, TheScanReadsEveryFloor)
{
    // A scan that found nothing would pass the rule above without reading
    // anything: each floor's own includes and the arrows down must be seen.
    std::set<std::pair<std::string, std::string>> arrows;
    for (const Include& include : ProductIncludes(kSources))
        arrows.insert({TopFolder(include.from), TopFolder(include.to)});
    EXPECT_TRUE(arrows.count({"base", "base"}));
    EXPECT_TRUE(arrows.count({"app", "app"}));
    for (const std::string& subsystem : kSubsystems) {
        EXPECT_TRUE(arrows.count({subsystem, "base"})) << subsystem;
        EXPECT_TRUE(arrows.count({"app", subsystem})) << subsystem;
    }
    // The resource script names its neighbours without a folder.
    const std::vector<Include> includes = ProductIncludes(kSources);
    EXPECT_TRUE(std::any_of(includes.begin(), includes.end(), [](const Include& include) {
        return include.from == "ui/dialogs.rc" && include.to == "ui/resource.h";
    }));
}

TEST(IncludeRule, ReportsEveryArrowUpOrSidewaysAndLetsTheDownwardOnesPass)
{
    TempTree tree;
    tree.Write("base/text.h", "#include \"base/status.h\"\n#include \"ui/dialogs.h\"\n");
    tree.Write("base/status.h", "");
    tree.Write("checks/disk.cpp", "#include \"base/text.h\"\n  #  include \"trust/verify.h\"\n");
    tree.Write("ui/dialogs.h", "#include \"app/installer_app.h\"\n#include <app/not_ours.h>\n");
    tree.Write("app/worker.cpp", "#include \"ui/dialogs.h\"\n#include \"checks/disk.h\"\n#include \"base/text.h\"\n");
    tree.Write("tools/pack.cpp", "#include \"app/installer_app.h\"\n");

    std::vector<std::string> violations = LayerViolations(ProductIncludes(tree.root()));
    std::sort(violations.begin(), violations.end());
    EXPECT_EQ(violations, (std::vector<std::string>{
                              "base/text.h -> ui/dialogs.h",
                              "checks/disk.cpp -> trust/verify.h",
                              "ui/dialogs.h -> app/installer_app.h",
                          }));
}

TEST(IncludeRule, FindsACircleOfFilesWithinOneFolder)
{
    TempTree tree;
    tree.Write("payload/manifest.h", "#include \"payload/entry.h\"\n#include \"base/status.h\"\n");
    tree.Write("payload/entry.h", "#include \"resources.h\"\n");
    tree.Write("payload/resources.h", "#include \"payload/manifest.h\"\n");
    tree.Write("base/status.h", "");

    const std::vector<Include> includes = ProductIncludes(tree.root());
    EXPECT_TRUE(LayerViolations(includes).empty());
    EXPECT_EQ(IncludeCircle(includes),
              "payload/entry.h -> payload/resources.h -> payload/manifest.h -> payload/entry.h");

    tree.Write("payload/resources.h", "#include \"base/status.h\"\n");
    EXPECT_EQ(IncludeCircle(ProductIncludes(tree.root())), "");
}

}  // namespace
