/*
 * Reads hand back a copy of the held string unless it is absent or reads are set to fail; each
 * successful replacement stores a copy and is counted.
 */
#include "platform/fake/memory_byte_file.h"

namespace fr {

ByteFileRead MemoryByteFile::readAll(std::string& bytes) {
    bytes.clear();
    // Absence is checked before failReads, so a missing file reports missing even when reads are
    // set to fail.
    if (!content_) return ByteFileRead::missing;
    if (failReads) return ByteFileRead::failed;
    bytes = *content_;
    return ByteFileRead::ok;
}

bool MemoryByteFile::replaceAll(std::string_view bytes) {
    if (failReplaces) return false;
    content_ = std::string(bytes);
    ++replaceCount_;
    return true;
}

const std::string& MemoryByteFile::content() const {
    static const std::string none;
    return content_ ? *content_ : none;
}

}  // namespace fr
