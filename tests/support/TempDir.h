#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <map>

namespace brindlex::test {

// A scratch folder that disappears with the test.
class TempDir {
public:
    TempDir();
    [[nodiscard]] QString path() const { return m_dir.path(); }
    // Full path of `name` inside the folder, with '/' separators.
    [[nodiscard]] QString file(const QString& name) const;
    // Writes `bytes` to `name` (creating folders on the way) and returns its full path.
    QString write(const QString& name, const QByteArray& bytes) const;
    [[nodiscard]] static QByteArray read(const QString& fullPath);
    // Every file below `root` (hidden ones too) with its bytes, by its path
    // relative to `root`: to show what an operation changed, or that it changed nothing.
    [[nodiscard]] static std::map<QString, QByteArray> filesBelow(const QString& root);
    // Writes `bytes`, as many as the file holds, over the file at `fullPath`
    // in place, as a tool that keeps file times does: same inode, same size,
    // the access and modification times put back; only the change time
    // tells. Waits first for the clock to pass the file's change time, so
    // that it moves.
    static void rewriteKeepingTimes(const QString& fullPath, const QByteArray& bytes);

private:
    QTemporaryDir m_dir;
};

} // namespace brindlex::test
