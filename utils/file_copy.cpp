#include "file_copy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// What the kernel answers when it cannot copy between these two files
// itself (another file system on older kernels, a file system without the
// call, a kernel without it, a sandbox that forbids it); reading and writing
// may still do it.
bool kernelRefuses(int error)
{
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EPERM;
}

enum class Range {
    Copied,
    FileEnded, // the file ended before the range did
    Failed,
};

// Copies ranges of one file to the same offsets of another. A file whose
// holes cannot be told may not take offsets either (some kernel files): it is
// copied from the files' own positions, from start to end.
class ContentCopy
{
public:
    ContentCopy(int in, int out, bool atOffsets)
        : m_in(in)
        , m_out(out)
        , m_atOffsets(atOffsets)
    {
    }

    // The bytes from `offset` up to `end`, or to the file's end when `end`
    // is negative.
    Range copy(off_t offset, off_t end)
    {
        while (end < 0 || offset < end) {
            const off_t left = end < 0 ? kernelChunk : std::min<off_t>(end - offset, kernelChunk);
            const ssize_t copied = copyChunk(offset, size_t(left));
            if (copied < 0)
                return Range::Failed;
            if (copied == 0)
                return Range::FileEnded;
            offset += copied;
        }
        return Range::Copied;
    }

private:
    static constexpr off_t kernelChunk = off_t(1) << 30;

    // At most `length` bytes at `offset`: the count copied, 0 at the file's
    // end, -1 on a failure.
    ssize_t copyChunk(off_t offset, size_t length)
    {
        while (m_byKernel) {
            loff_t from = offset;
            loff_t to = offset;
            const ssize_t copied = ::copy_file_range(m_in, m_atOffsets ? &from : nullptr, m_out,
                                                     m_atOffsets ? &to : nullptr, length, 0);
            if (copied > 0)
                return copied;
            if (copied < 0 && errno == EINTR)
                continue;
            if (copied < 0 && !kernelRefuses(errno))
                return -1;
            // Refused, or an end that reading has to confirm: some kernels
            // copy nothing of a file whose size they take for 0.
            m_byKernel = false;
        }
        return copyByHand(offset, length);
    }

    ssize_t copyByHand(off_t offset, size_t length)
    {
        char buffer[65536];
        ssize_t got;
        do
            got = m_atOffsets ? ::pread(m_in, buffer, std::min(length, sizeof buffer), offset)
                              : ::read(m_in, buffer, std::min(length, sizeof buffer));
        while (got < 0 && errno == EINTR);
        for (ssize_t written = 0; written < got;) {
            const ssize_t now = m_atOffsets ? ::pwrite(m_out, buffer + written, size_t(got - written),
                                                       offset + written)
                                            : ::write(m_out, buffer + written, size_t(got - written));
            if (now < 0 && errno == EINTR)
                continue;
            if (now <= 0)
                return -1;
            written += now;
        }
        return got;
    }

    const int m_in;
    const int m_out;
    const bool m_atOffsets;
    bool m_byKernel = true;
};

} // namespace

bool copyFileContents(int in, int out)
{
    struct stat status = {};
    if (::fstat(in, &status) != 0)
        return false;
    // Only a file that takes less room than its length can hold a hole. Any
    // other is copied from start to end as it reads: a kernel file among
    // them, whose length of 0 says nothing of what it holds.
    if (status.st_blocks * 512 >= status.st_size)
        return ContentCopy(in, out, false).copy(0, -1) != Range::Failed;
    ContentCopy copy(in, out, true);
    off_t offset = 0;
    for (;;) {
        const off_t data = ::lseek(in, offset, SEEK_DATA);
        if (data < 0 && errno == ENXIO)
            break;
        // Where the file system cannot tell its holes, the rest is data; a
        // file that cannot tell them from its start may take no offsets
        // either.
        if (data < offset && offset == 0)
            return ContentCopy(in, out, false).copy(0, -1) != Range::Failed;
        if (data < offset)
            return copy.copy(offset, -1) != Range::Failed;
        const off_t hole = ::lseek(in, data, SEEK_HOLE);
        const Range range = copy.copy(data, hole > data ? hole : -1);
        if (range != Range::Copied)
            return range == Range::FileEnded;
        offset = hole;
    }
    // No data from `offset` to the end: a hole there needs only the length.
    return ::fstat(in, &status) == 0 && (status.st_size <= offset || ::ftruncate(out, status.st_size) == 0);
}
