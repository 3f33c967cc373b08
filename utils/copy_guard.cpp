#include "copy_guard.h"

#include "descriptor.h"
#include "directory_chain.h"
#include "directory_walk.h"
#include "overlay_layers.h"
#include "small_file.h"

#include <QFile>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <limits>
#include <optional>
#include <vector>

namespace {

// The mount table grows with the machine's mounts (a host of a few thousand
// holds more than a megabyte of it), and only the kernel writes it: it is
// read whole, as far as the reader can hold.
constexpr int mountTableLimit = std::numeric_limits<int>::max();

// The mount table, read once for a whole guard.
struct MountTable
{
    // The mounts that show a directory below their file system's own root,
    // by mount id.
    QSet<quint64> bindMounts;
    QVector<OverlayMount> overlays;
    bool readable = false;

    static MountTable read()
    {
        const SmallFile table = readSmallFile(QStringLiteral("/proc/self/mountinfo"), mountTableLimit);
        MountTable mounts;
        for (const QByteArray &line : table.content.split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() > 4 && fields.at(3) != "/")
                mounts.bindMounts.insert(fields.at(0).toULongLong());
        }
        mounts.overlays = overlayMounts(table.content);
        mounts.readable = table.read();
        return mounts;
    }

    bool isBindMount(quint64 id) const { return bindMounts.contains(id); }
};

// The path the kernel gives an open directory, or null when it gives none
// that names it from here (one removed, one outside this process's root).
QByteArray pathOf(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    QByteArray path(4096, Qt::Uninitialized);
    const ssize_t length = ::readlink(link, path.data(), size_t(path.size()));
    if (length <= 0 || length >= path.size() || path.at(0) != '/')
        return QByteArray();
    path.truncate(int(length));
    return path.endsWith(" (deleted)") ? QByteArray() : path;
}

QByteArrayList namesOf(const QByteArray &path)
{
    QByteArrayList names;
    for (const QByteArray &name : path.split('/')) {
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

// The directory a path names, or the nearest existing one it would be
// created below, and every directory above it. The path is followed as the
// kernel follows it, ".." after a link included, and directories are compared,
// not texts: a link into the source is caught as well as the source's own
// name. Each step costs one name, however the path is written.
struct Ancestry
{
    QSet<DirectoryIdentity> directories;
    // The same, from the nearest existing directory up, one level a step.
    std::vector<DirectoryIdentity> upward;
    // The file systems of which one of them is the root of a bind mount of a
    // directory: above it lies the mount's place, not the directory's own
    // parents.
    QSet<dev_t> boundDirectories;
    // The nearest existing directory as the kernel names it (null when it
    // names it not), and the names below it still to be made.
    QByteArray existingPath;
    QByteArrayList missingNames;

    // The path from the directory `levels` steps up down to the place, as
    // names; nothing when the kernel gave no path to count them in.
    std::optional<QByteArray> below(int levels) const
    {
        const QByteArrayList names = namesOf(existingPath);
        if (existingPath.isNull() || levels < 0 || levels > names.size())
            return std::nullopt;
        return (names.mid(names.size() - levels) + missingNames).join('/');
    }
};

// Whether the directory `at` may be the root of a bind mount of a
// directory; what the kernel or the mount table cannot tell counts as one.
bool mayBeBoundDirectory(int at, const MountTable &mounts)
{
    struct statx status = {};
    if (::statx(at, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_MNT_ID, &status) != 0
        || !(status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) || !(status.stx_mask & STATX_MNT_ID))
        return true;
    if (!(status.stx_attributes & STATX_ATTR_MOUNT_ROOT))
        return false;
    return mounts.isBindMount(status.stx_mnt_id);
}

Ancestry ancestryOf(const QByteArray &path, const MountTable &mounts)
{
    int at = ::open(path.startsWith('/') ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    const QByteArrayList names = namesOf(path);
    int existing = 0;
    for (; existing < names.size(); ++existing) {
        const int next = ::openat(at, names.at(existing).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (next < 0)
            break;
        ::close(at);
        at = next;
    }
    Ancestry ancestry;
    ancestry.missingNames = names.mid(existing);
    if (at >= 0)
        ancestry.existingPath = pathOf(at);
    struct stat status = {};
    while (at >= 0 && ::fstat(at, &status) == 0) {
        const DirectoryIdentity identity = DirectoryIdentity::of(status);
        ancestry.directories.insert(identity);
        ancestry.upward.push_back(identity);
        if (mayBeBoundDirectory(at, mounts))
            ancestry.boundDirectories.insert(status.st_dev);
        const int parent = ::openat(at, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
        // "/" is its own parent.
        struct stat parentStatus = {};
        const bool top = parent >= 0 && ::fstat(parent, &parentStatus) == 0
                         && DirectoryIdentity::of(parentStatus) == identity;
        ::close(at);
        at = parent;
        if (top) {
            ::close(at);
            at = -1;
        }
    }
    if (at >= 0)
        ::close(at);
    return ancestry;
}

// A directory of an overlay as this process reaches it.
struct ReachedDirectory
{
    DirectoryIdentity identity;
    QByteArray path;
};

// The directory a path of the mount table names, opened as the kernel
// opens it from here, or nothing when it names none. The kernel keeps a
// layer's name as the mounter gave it: a relative one is taken from the
// current directory, the mounter's when it is this program or its caller.
bool reach(const QByteArray &path, ReachedDirectory &reached, quint64 *mountId = nullptr)
{
    const Descriptor fd(::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct statx status = {};
    if (fd.get() < 0 || ::statx(fd.get(), "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_MNT_ID, &status) != 0)
        return false;
    reached = {{makedev(status.stx_dev_major, status.stx_dev_minor), status.stx_ino}, pathOf(fd.get())};
    if (mountId)
        *mountId = (status.stx_mask & STATX_MNT_ID) ? status.stx_mnt_id : 0;
    return !reached.path.isNull();
}

// The directory of an overlay's layer as this process reaches it. A layer
// that its own overlay covers (one mounted over its lower layer) is reached
// by no name, so nothing is written into it by one.
bool reachLayer(const QByteArray &path, const ReachedDirectory &view, ReachedDirectory &layer)
{
    return reach(path, layer) && layer.identity.device != view.identity.device;
}

// An overlay's mount point and layers as this process reaches them.
struct ReachedOverlay
{
    ReachedDirectory view;
    QByteArray root;
    // The upper layer first, when it has one.
    std::vector<ReachedDirectory> layers;
    bool hasUpper = false;
};

std::vector<ReachedOverlay> reachOverlays(const QVector<OverlayMount> &overlays)
{
    std::vector<ReachedOverlay> reached;
    for (const OverlayMount &overlay : overlays) {
        ReachedOverlay one;
        quint64 mountId = 0;
        // A mount point covered by a later mount shows that one instead.
        if (!reach(overlay.mountPoint, one.view, &mountId) || mountId != overlay.id)
            continue;
        one.root = namesOf(overlay.root).join('/');
        ReachedDirectory layer;
        one.hasUpper = !overlay.upper.isEmpty() && reachLayer(overlay.upper, one.view, layer);
        if (one.hasUpper)
            one.layers.push_back(layer);
        for (const QByteArray &lower : overlay.lowers) {
            if (reachLayer(lower, one.view, layer))
                one.layers.push_back(layer);
        }
        reached.push_back(one);
    }
    return reached;
}

QByteArray joined(const QByteArray &path, const QByteArray &below)
{
    return below.isEmpty() ? path : path + '/' + below;
}

// The steps up from the ancestry's nearest existing directory to
// `directory` on its file system, or -1 when it is not among them. What lies
// below another mount inside the directory is written to that mount, not
// into the directory.
int levelsUp(const Ancestry &ancestry, const DirectoryIdentity &directory)
{
    for (std::size_t level = 0; level < ancestry.upward.size(); ++level) {
        if (ancestry.upward[level].device != directory.device)
            return -1;
        if (ancestry.upward[level] == directory)
            return int(level);
    }
    return -1;
}

// A place where what the copy writes shows: where it is written, or where
// an overlay shows it without its being written there.
struct Place
{
    QByteArray path;
    bool written;

    bool operator==(const Place &other) const { return path == other.path && written == other.written; }
};

// Where else an overlay shows what shows at the place of `ancestry`:
// written through its mount point it is written into its upper layer; shown
// in one of its layers it shows at its mount point. What only shows at a
// mount point is written into no layer.
QVector<Place> placesThroughOverlays(const Ancestry &ancestry, bool written,
                                     const std::vector<ReachedOverlay> &overlays)
{
    QVector<Place> places;
    for (const ReachedOverlay &overlay : overlays) {
        const std::optional<QByteArray> inView = ancestry.below(levelsUp(ancestry, overlay.view.identity));
        if (inView && written && overlay.hasUpper)
            places.append({joined(joined(overlay.layers.front().path, overlay.root), *inView), true});
        for (const ReachedDirectory &layer : overlay.layers) {
            const std::optional<QByteArray> inLayer = ancestry.below(levelsUp(ancestry, layer.identity));
            // Only what lies below the overlay's root shows at its mount point.
            if (!inLayer
                || !(overlay.root.isEmpty() || *inLayer == overlay.root
                     || inLayer->startsWith(overlay.root + '/')))
                continue;
            places.append(
                {joined(overlay.view.path, inLayer->mid(overlay.root.isEmpty() ? 0 : overlay.root.size() + 1)),
                 false});
        }
    }
    return places;
}

// Looks for the directories of an ancestry in a tree, entering none below
// the first found.
class AncestorSearch : public WalkVisitor
{
public:
    explicit AncestorSearch(const QSet<DirectoryIdentity> &ancestors)
        : m_ancestors(ancestors)
    {
    }

    bool found() const { return m_found; }

    void file(const WalkEntry &) override {}
    bool enter(const WalkEntry &, const struct stat &status) override
    {
        m_found = m_found || m_ancestors.contains(DirectoryIdentity::of(status));
        return !m_found;
    }

private:
    const QSet<DirectoryIdentity> &m_ancestors;
    bool m_found = false;
};

// Whether the place of `ancestry` lies inside the source, the directory of
// `source`.
bool liesInside(const Ancestry &ancestry, const struct stat &source, const QString &srcDir)
{
    if (ancestry.directories.contains(DirectoryIdentity::of(source)))
        return true;
    if (!ancestry.boundDirectories.contains(source.st_dev))
        return false;
    // A directory of the source bound at or above the destination is seen
    // from there only by walking the source. Links are left to the copy,
    // which refuses to enter a directory of the destination.
    DirectoryWalk walk(srcDir, nullptr, DirectoryWalk::Links::Keep);
    AncestorSearch search(ancestry.directories);
    walk.run(search);
    return search.found();
}

// The most steps from the destination to a place it shows in: each step
// passes through a directory of an overlay, its view or one of its layers.
// A chain of more has passed through one of them twice, and the table leads
// round in a circle that would lead on for ever; no real stack of overlays
// comes near, however many overlays share a layer.
int longestChain(const std::vector<ReachedOverlay> &overlays)
{
    int directories = 0;
    for (const ReachedOverlay &overlay : overlays)
        directories += 1 + int(overlay.layers.size());
    return directories;
}

} // namespace

const char *copyRefusal(const QString &destination, const QString &srcDir)
{
    struct stat source = {};
    if (::stat(QFile::encodeName(srcDir.isEmpty() ? QStringLiteral(".") : srcDir).constData(), &source) != 0
        || !S_ISDIR(source.st_mode))
        return nullptr;
    const MountTable mounts = MountTable::read();
    // Without the table no overlay is known, and one may show the destination
    // in the source.
    if (!mounts.readable)
        return "cannot read the mount table to tell where dir_dst shows, not copied:";
    const std::vector<ReachedOverlay> overlays = reachOverlays(mounts.overlays);
    const int mostSteps = longestChain(overlays);
    // Found breadth first, so that each place keeps the fewest steps that
    // reach it.
    QVector<Place> places{{QFile::encodeName(destination), true}};
    QVector<int> steps{0};
    for (int index = 0; index < places.size(); ++index) {
        const Ancestry ancestry = ancestryOf(places.at(index).path, mounts);
        if (liesInside(ancestry, source, srcDir))
            return "dir_dst lies inside dir_src, not copied:";
        for (const Place &place : placesThroughOverlays(ancestry, places.at(index).written, overlays)) {
            if (places.contains(place))
                continue;
            if (steps.at(index) == mostSteps)
                return "the overlays of the mount table lead round in a circle, not copied:";
            places.append(place);
            steps.append(steps.at(index) + 1);
        }
    }
    return nullptr;
}
