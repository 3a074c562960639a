/*
 * Pins the wording PlainReason gives for errno values and how WithReason attaches it to a message.
 * A table covers values with words of their own, a refused connection stands for the rest, and 0
 * gives no text.
 */
#include "platform/files/PlainReason.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace tesmira::platform
{
namespace
{

TEST(PlainReason, SaysWhyInPlainWords)
{
    struct Case
    {
        int error;
        const char* words;
    };
    const Case cases[] = {
        {ENOSPC, "no space left on the disk"},
        {EDQUOT, "the disk quota is used up"},
        {EFBIG, "the file is larger than the system allows"},
        {EACCES, "permission denied"},
        {EPERM, "permission denied"},
        {EROFS, "the disk is read-only"},
        {ENAMETOOLONG, "the name is too long"},
        {EMFILE, "too many open files"},
        {ENFILE, "too many files are open on the system"},
        {ENOENT, "no such file or folder"},
        {ENOTDIR, "a part of the path is not a folder"},
        {EISDIR, "it is a folder"},
        {ELOOP, "it is a symbolic link"},
        {EWOULDBLOCK, "another program is writing it"},
        {EIO, "the disk reported an input/output error"},
        {0, ""},
    };
    // EXPECT lets the loop go on after a wrong row, and strerror names the row, since the source
    // line is the same for each.
    for (const Case& c : cases)
        EXPECT_EQ(PlainReason(c.error), c.words) << std::strerror(c.error);
}

// A value without words of its own still says something: the system's text, begun in lower case to
// read on after the file's name.
TEST(PlainReason, OtherValuesGiveTheSystemsTextInLowerCase)
{
    std::string expected = std::strerror(ECONNREFUSED);
    // std::tolower is undefined for a negative char, hence the cast to unsigned char.
    expected[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(expected[0])));
    EXPECT_EQ(PlainReason(ECONNREFUSED), expected);
}

TEST(PlainReason, WithReasonAppendsItInBracketsAndNothingForNoError)
{
    EXPECT_EQ(WithReason("Can't write file : \n/x/y.wav", ENOSPC),
              "Can't write file : \n/x/y.wav (no space left on the disk)");
    // Error 0 must not leave empty brackets behind the message.
    EXPECT_EQ(WithReason("Unable to open file: /x", 0), "Unable to open file: /x");
}

} // namespace
} // namespace tesmira::platform
