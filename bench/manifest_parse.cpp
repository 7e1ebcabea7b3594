// How long the manifest's parse takes for large manifests whose ids come in
// descending order (the worst order for keeping a sorted list entry by
// entry). Prints one row per size; the target is well under a second for
// 160,000 entries.
#include "payload/manifest.h"
#include "table_row.h"

#include <chrono>
#include <string>

int main()
{
    for (const std::uint32_t count : {10000u, 40000u, 160000u}) {
        std::wstring text;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t id = 102 + count - i;
            text += std::to_wstring(id) + L"*file" + std::to_wstring(id) + L".dat*1*";
        }
        std::vector<double> times;
        for (int run = 0; run < 3; ++run) {
            CResourceFileMap map;
            const auto start = std::chrono::steady_clock::now();
            ParseManifest(text, map);
            const auto end = std::chrono::steady_clock::now();
            if (map.size() != count || map.front().m_nId != 103)
                return 1;
            times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        }
        PrintRow("manifest", "parse " + std::to_string(count) + " entries, ids descending", Median(times), -1, "ms",
                 count == 160000 ? "value<=1000" : "-");
    }
    return 0;
}
