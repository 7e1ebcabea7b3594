/*
 * Writes a whole file through a mkstemp temporary beside the target, then renames it over the
 * target. TemporaryFile owns the descriptor and the path. Write fills and closes the file,
 * RenameOver marks it kept, and the destructor deletes it unless it was kept, so an exception at
 * any step leaves no temporary behind.
 */
#include "write_beside.h"

#include "payload_script.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace payload_tool {

namespace {

// Closes the descriptor and removes the temporary file unless the rename
// took it.
class TemporaryFile {
public:
    TemporaryFile(const std::filesystem::path& target, const std::string& tag)
    {
        // mkstemp replaces the trailing six X characters in place, so the name is copied into a
        // writable, null-terminated buffer.
        const std::string text = target.string() + tag + "-XXXXXX";
        std::vector<char> buffer(text.begin(), text.end());
        buffer.push_back('\0');
        // O_CREAT | O_EXCL: a name that exists, a link included, is never
        // opened.
        m_fd = ::mkstemp(buffer.data());
        if (m_fd < 0)
            throw ToolError("cannot write " + target.string() + ": no temporary file beside it: " +
                            std::strerror(errno));
        m_path = buffer.data();
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        Close();
        if (!m_bKept) {
            std::error_code ignored;
            // Errors are ignored: a destructor must not throw.
            std::filesystem::remove(m_path, ignored);
        }
    }

    void Write(const std::string& bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            // Chunks of at most 1 GiB keep the count within the unsigned argument; a short write
            // continues from where it stopped.
            const std::size_t chunk = std::min<std::size_t>(bytes.size() - done, std::size_t{1} << 30);
            const auto written = ::write(m_fd, bytes.data() + done, static_cast<unsigned>(chunk));
            if (written <= 0)
                throw ToolError("cannot write " + m_path.string() + ": " + std::strerror(errno));
            done += static_cast<std::size_t>(written);
        }
#ifndef _WIN32
        // mkstemp makes the file private; the output gets the permissions an
        // ordinary new file would.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(m_fd, 0666 & ~mask);
#endif
        // A write error can first show at close, so it is reported. m_fd is cleared on both paths,
        // so the destructor never closes the descriptor again.
        if (::close(m_fd) != 0) {
            m_fd = -1;
            throw ToolError("cannot write " + m_path.string() + ": " + std::strerror(errno));
        }
        m_fd = -1;
    }

    void RenameOver(const std::filesystem::path& target)
    {
        std::error_code error;
        std::filesystem::rename(m_path, target, error);
        if (error)
            throw ToolError("cannot write " + target.string() + ": " + error.message());
        m_bKept = true;
    }

private:
    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    std::filesystem::path m_path;
    int m_fd = -1;
    bool m_bKept = false;
};

}  // namespace

void WriteBeside(const std::filesystem::path& path, const std::string& bytes, const std::string& tag)
{
    TemporaryFile temporary(path, tag);
    temporary.Write(bytes);
    temporary.RenameOver(path);
}

}  // namespace payload_tool
