#pragma once

// A folder written whole beside the one it replaces, then swapped in for it in
// one step, so the old folder stays whole and in use until the new one is
// complete.
//
// The new folder is a hidden "scratch" folder in the same parent (a swap needs
// both on one file system), named "." + the folder's name + ".new-" and a
// random part. It is locked while its run lasts; scratch folders that earlier
// runs left unlocked (a kill, a power cut) are removed when the next run
// starts, and an old folder that a two-step swap had moved aside is put back.
// Entries of the old folder that the caller keeps are carried into the new one
// before the swap, as hard links (a copy where the file system has none), so
// at every moment each of them is under the folder's own name.

#include <QByteArray>
#include <QString>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace brindlex {

// The entries of a folder ("." and ".." left out), or nothing when it cannot
// be listed (errno set). Names are file-system bytes.
[[nodiscard]] std::optional<std::vector<QByteArray>> folderEntries(const QByteArray& path);

// Removes `path` and everything below it, links not followed; best effort.
void removeTree(const QByteArray& path);

class FolderSwap {
public:
    // `target` is the folder made or replaced (bytes, absolute); `shown` names
    // it in messages.
    FolderSwap(QByteArray target, QString shown);
    // Removes the scratch folder: the unfinished new folder, or after
    // swapIn() the old one.
    ~FolderSwap();
    FolderSwap(const FolderSwap&) = delete;
    FolderSwap& operator=(const FolderSwap&) = delete;

    // Sweeps what earlier runs left, then makes the scratch folder, with
    // `mode` when given (else 0777 under the umask). Raises AppError.
    void create(std::optional<mode_t> mode = std::nullopt);
    [[nodiscard]] const QByteArray& scratch() const { return m_scratch; }

    // Carries `name` of the old folder into the scratch folder, with what is
    // below it. Raises AppError naming the entry that could not be carried.
    void carryOver(const QByteArray& name);

    // Puts everything written on the disk, then swaps the scratch folder in
    // for the target (or moves it there when there is none). Raises AppError,
    // the target as it was.
    void swapIn();

private:
    void sweep() const;

    QByteArray m_target;
    QString m_shown;
    QByteArray m_scratch;
    int m_lock = -1; // the scratch folder, flock()ed while this object lives
};

} // namespace brindlex
