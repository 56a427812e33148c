/*
 * Converts UTF-8 test text to GBK bytes through iconv, opening a fresh converter on each call and
 * closing it before any conversion error is thrown.
 */
#include <iconv.h>

#include <stdexcept>

#include "tests/support/gbk.h"

namespace fr::testing {

std::string gbk(std::string_view utf8) {
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv has no GBK");
    std::string in(utf8);
    // GBK takes one or two bytes for a character that UTF-8 writes in one to three, so twice the
    // input plus four leaves ample room.
    std::string out(in.size() * 2 + 4, '\0');
    char* inp = in.data();
    size_t inLeft = in.size();
    char* outp = out.data();
    size_t outLeft = out.size();
    const size_t rc = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1)) throw std::runtime_error("text not expressible in GBK");
    // outLeft counts the unused tail, so this trims the buffer to the bytes written.
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace fr::testing
