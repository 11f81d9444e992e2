/*
 * Recognises kernel virtual file systems, either by the superblock magic number of a mounted file
 * system or by the type name a mount table gives it. Both lookups scan one fixed table that pairs
 * each magic with its type name.
 */
#include "KernelFileSystems.h"

#include <algorithm>
#include <array>

#include <linux/magic.h>

namespace {

struct KernelFileSystem {
    unsigned long Magic;
    std::string_view Type;
};

// Each entry's magic and name belong to the same file system; adding one means adding one pair and
// raising the array's size to match.
constexpr std::array<KernelFileSystem, 17> KernelFileSystems{{
    {PROC_SUPER_MAGIC, "proc"},
    {SYSFS_MAGIC, "sysfs"},
    {DEBUGFS_MAGIC, "debugfs"},
    {TRACEFS_MAGIC, "tracefs"},
    {CGROUP_SUPER_MAGIC, "cgroup"},
    {CGROUP2_SUPER_MAGIC, "cgroup2"},
    {SECURITYFS_MAGIC, "securityfs"},
    {DEVPTS_SUPER_MAGIC, "devpts"},
    {BPF_FS_MAGIC, "bpf"},
    {PSTOREFS_MAGIC, "pstore"},
    {EFIVARFS_MAGIC, "efivarfs"},
    {SELINUX_MAGIC, "selinuxfs"},
    {SMACK_MAGIC, "smackfs"},
    {BINFMTFS_MAGIC, "binfmt_misc"},
    {NSFS_MAGIC, "nsfs"},
    {0x62656570, "configfs"},
    {0x65735543, "fusectl"},
}};

} // namespace

// True when the magic equals that of any entry in the table.
bool IsKernelFileSystemMagic(unsigned long magic) {
    return std::any_of(KernelFileSystems.begin(), KernelFileSystems.end(),
                       [magic](const KernelFileSystem& fs) { return fs.Magic == magic; });
}

// True only when the name equals an entry's type exactly, case included.
bool IsKernelFileSystemType(std::string_view type) {
    return std::any_of(KernelFileSystems.begin(), KernelFileSystems.end(),
                       [type](const KernelFileSystem& fs) { return fs.Type == type; });
}
