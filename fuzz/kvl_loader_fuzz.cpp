// Playlist files come from other players and from anyone's downloads. Beyond
// "no crash", the loader must give what reading every index from 0 to
// NumberOfEntries - 1 gives (it reads only the indexes the file has SWFFile
// keys for), and every row it gives has a path.

#include "platform/IniFile.h"
#include "playlist/PlaylistFile.h"

#include <cstdint>

using namespace brindlex;

namespace {

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const MovieRows rows = PlaylistFromBytes(bytes);
    for (const MovieRow& row : rows)
        require(!row.path.isEmpty());

    const IniDocument document = IniDocument::fromBytes(bytes);
    const int count = playlistEntryCount(document.readString("playlist", "NumberOfEntries", QByteArray()));
    if (count > 100000)
        return 0; // the plain walk would take too long per input
    std::size_t expected = 0;
    for (int i = 0; i < count; ++i) {
        if (!document.readString("playlist", "SWFFile" + QByteArray::number(i), QByteArray()).isEmpty())
            ++expected;
    }
    require(rows.size() == expected);
    return 0;
}
