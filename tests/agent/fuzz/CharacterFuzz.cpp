// libFuzzer's entry: any bytes given to the reader end in a character or an error, never in a
// crash, a hang or a read outside the bytes.
#include "character/CharacterReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString error;
    const std::optional<character::CharacterData> read =
        character::CharacterReader::read(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)), &error);
    if (read && !read->animations.isEmpty() && !read->animations.first().frames.isEmpty())
        read->compose(read->animations.first().frames.first(), character::Mouth::WideOpen1);
    return 0;
}
