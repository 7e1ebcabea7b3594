#pragma once

#include "base/code_page.h"
#include "base/log_files.h"
#include "fakes/seam_calls.h"

#include <map>
#include <memory>
#include <set>
#include <string>

// Files in memory, keyed by their ANSI path, with the kinds of entry an
// elevated run must not write through. Paths listed in unopenable cannot be
// opened (access denied); a folder cannot be opened as a file, as on the
// platform. A link the platform shows opens as itself (a reparse point); a
// host link (a symbolic link under Wine) opens as its target, which then
// says where it really is. A file in hardLinked has a second name.
class FakeLogFiles final : public LogFiles {
public:
    std::map<std::string, std::string> files;
    std::set<std::string> unopenable;
    std::set<std::string> folders;
    std::map<std::string, std::string> links;      // path -> target; shown as a link
    std::map<std::string, std::string> hostLinks;  // path -> target; followed
    std::set<std::string> hardLinked;
    // Where CreateNew really puts a new file when a folder on the way is a
    // link (a junction); empty: at the path itself.
    std::string createdElsewhere;
    int openStreams = 0;
    int opens = 0;  // files opened or created
    SeamCalls* seamCalls = nullptr;  // counts every open; fails the chosen one
    const CodePage* codePage = nullptr;  // for the final paths; without it bytes widen as they are

    std::unique_ptr<LogFile> OpenExisting(const std::string& path, OpenOutcome& outcome, std::uint32_t& error) override
    {
        outcome = OpenOutcome::kFailed;
        error = 5;  // ERROR_ACCESS_DENIED
        if (Injected(seamCalls, "LogFiles", "OpenExisting", std::wstring(path.begin(), path.end())) ||
            unopenable.count(path) || folders.count(path))
            return nullptr;
        if (links.count(path)) {
            outcome = OpenOutcome::kOpened;
            return std::make_unique<File>(*this, path, path, true);
        }
        const std::string real = hostLinks.count(path) ? hostLinks.at(path) : path;
        if (!files.count(real)) {
            outcome = OpenOutcome::kMissing;
            error = 2;  // ERROR_FILE_NOT_FOUND
            return nullptr;
        }
        outcome = OpenOutcome::kOpened;
        return std::make_unique<File>(*this, real, real, false);
    }
    std::unique_ptr<LogFile> CreateNew(const std::string& path, std::uint32_t& error) override
    {
        error = 5;
        if (Injected(seamCalls, "LogFiles", "CreateNew", std::wstring(path.begin(), path.end())) ||
            unopenable.count(path))
            return nullptr;
        if (files.count(path) || folders.count(path) || links.count(path) || hostLinks.count(path)) {
            error = 80;  // ERROR_FILE_EXISTS: a link whose target is missing too
            return nullptr;
        }
        const std::string real = createdElsewhere.empty() ? path : createdElsewhere;
        files[real];
        ids[real] = ++m_nNextId;
        return std::make_unique<File>(*this, real, real, false);
    }

    // Replaces the file at path by another of the same name and content
    // (what a rename over it does): another identity.
    void Replace(const std::string& path) { ids[path] = ++m_nNextId; }

private:
    std::uint64_t IdOf(const std::string& path)
    {
        auto& id = ids[path];
        if (id == 0)
            id = ++m_nNextId;
        return id;
    }

    class File final : public LogFile {
    public:
        File(FakeLogFiles& owner, std::string path, std::string finalPath, bool link)
            : m_owner(owner), m_path(std::move(path)), m_finalPath(std::move(finalPath)), m_bLink(link)
        {
            ++m_owner.opens;
            ++m_owner.openStreams;
        }
        ~File() override { --m_owner.openStreams; }
        void Write(const char* bytes, std::size_t count) override
        {
            if (!m_bLink)
                m_owner.files[m_path].append(bytes, count);
        }
        bool ReadFacts(LogFileFacts& facts) override
        {
            if (Injected(m_owner.seamCalls, "LogFiles", "ReadFacts"))
                return false;
            facts.reparsePoint = m_bLink;
            facts.links = m_owner.hardLinked.count(m_path) ? 2 : 1;
            // The platform gives a full path in its "\\?\" form.
            const std::wstring path = m_owner.codePage ? m_owner.codePage->FromAnsi(m_finalPath)
                                                       : std::wstring(m_finalPath.begin(), m_finalPath.end());
            facts.finalPath = path.size() > 2 && path[1] == L':' ? L"\\\\?\\" + path : path;
            facts.volume = 7;
            facts.fileId = m_owner.IdOf(m_path);
            return true;
        }
        bool Truncate() override
        {
            if (Injected(m_owner.seamCalls, "LogFiles", "Truncate"))
                return false;
            m_owner.files[m_path].clear();
            return true;
        }
        bool SeekToEnd() override { return !Injected(m_owner.seamCalls, "LogFiles", "SeekToEnd"); }
        void Discard() override
        {
            m_owner.files.erase(m_path);
            m_owner.ids.erase(m_path);
        }

    private:
        FakeLogFiles& m_owner;
        std::string m_path;
        std::string m_finalPath;
        bool m_bLink;
    };

    std::map<std::string, std::uint64_t> ids;
    std::uint64_t m_nNextId = 0;
};
