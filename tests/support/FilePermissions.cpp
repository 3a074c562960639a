#include "FilePermissions.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tesmira::test
{
namespace
{
constexpr unsigned kPassingPermissions =
    (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);

bool GetCapabilities(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header, data) == 0;
}

bool SetCapabilities(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capset, &header, data) == 0;
}
} // namespace

FilePermissionsApply::FilePermissionsApply()
{
    __user_cap_data_struct data[2] = {};
    if (!GetCapabilities(data))
        return;
    m_effective[0] = data[0].effective;
    m_effective[1] = data[1].effective;
    if ((data[0].effective & kPassingPermissions) == 0)
    {
        m_holding = true;
        return;
    }
    data[0].effective &= ~kPassingPermissions;
    m_changed = SetCapabilities(data);
    m_holding = m_changed;
}

FilePermissionsApply::~FilePermissionsApply()
{
    if (!m_changed)
        return;
    __user_cap_data_struct data[2] = {};
    if (!GetCapabilities(data))
        return;
    data[0].effective = m_effective[0];
    data[1].effective = m_effective[1];
    SetCapabilities(data);
}

} // namespace tesmira::test
