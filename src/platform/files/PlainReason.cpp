/*
 * Turns an errno value into words for a message, from a fixed list first and from strerror for the
 * rest; the value is a parameter, so callers can save errno before later calls change it.
 */
#include "PlainReason.h"

#include <cctype>
#include <cerrno>
#include <cstring>

namespace tesmira::platform
{

std::string PlainReason(int errnoValue)
{
    switch (errnoValue)
    {
    case 0:
        return {};
    case ENOSPC:
        return "no space left on the disk";
    case EDQUOT:
        return "the disk quota is used up";
    case EFBIG:
        return "the file is larger than the system allows";
    case EACCES:
    case EPERM:
        return "permission denied";
    case EROFS:
        return "the disk is read-only";
    case ENAMETOOLONG:
        return "the name is too long";
    case EMFILE:
        return "too many open files";
    case ENFILE:
        return "too many files are open on the system";
    case ENOENT:
        return "no such file or folder";
    case ENOTDIR:
        return "a part of the path is not a folder";
    case EISDIR:
        return "it is a folder";
    // This is what open gives with O_NOFOLLOW when the last part of the path is a link.
    case ELOOP:
        return "it is a symbolic link";
    case EEXIST:
        return "a file of that name exists already";
    // The same number as EAGAIN on Linux, so a separate case for that would not compile.
    case EWOULDBLOCK:
        return "another program is writing it";
    case EBUSY:
    case ETXTBSY:
        return "the file is in use";
    case EIO:
        return "the disk reported an input/output error";
    case ENOMEM:
        return "not enough memory";
    case ENXIO:
    case ENODEV:
        return "the device is not there";
    default:
        break;
    }
    // Copied because strerror's buffer may be overwritten by a later call.
    std::string text = std::strerror(errnoValue);
    if (!text.empty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

std::string WithReason(const std::string& text, int errnoValue)
{
    // Without the test, 0 would add an empty " ()".
    return errnoValue == 0 ? text : text + " (" + PlainReason(errnoValue) + ")";
}

} // namespace tesmira::platform
