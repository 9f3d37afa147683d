// Fault fixtures for file tests: a small tmpfs of our own (full on request, of space or of
// inodes) and, for a test run as root, a scope without the right to override file
// permissions, so that an unwritable folder is unwritable for us too.
#pragma once

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace vemlo::test {

// A tmpfs of the given size and inode count at `folder` (created), in a mount namespace of
// this test process alone, so that it goes with the process whatever happens. mounted() is
// false where this process may not mount.
class SmallFileSystem {
  public:
    SmallFileSystem(const std::string& folder, std::size_t bytes, std::size_t inodes)
        : folder_(folder) {
        ::mkdir(folder.c_str(), 0755);
        static const bool privateNamespace =
            ::unshare(CLONE_NEWNS) == 0 &&
            ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        if (!privateNamespace) return;
        const std::string options =
            "size=" + std::to_string(bytes) + ",nr_inodes=" + std::to_string(inodes);
        mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
        if (mounted_) {
            filler_ = folder + "/.filler";
            ::mkdir(filler_.c_str(), 0700);
        }
    }
    ~SmallFileSystem() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& folder() const { return folder_; }

    // Takes every free byte (in a folder of its own).
    void FillSpace() {
        const std::string name = filler_ + "/space" + std::to_string(files_++);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) return;
        std::vector<char> block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        while (::write(fd, block.data(), 1) > 0) {
        }
        ::close(fd);
    }
    // Takes every free inode.
    void FillInodes() {
        for (;;) {
            const std::string name = filler_ + "/inode" + std::to_string(files_++);
            const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0) return;
            ::close(fd);
        }
    }

  private:
    std::string folder_;
    std::string filler_;
    bool mounted_ = false;
    int files_ = 0;
};

// While it lives, this thread may not override file permissions (root's CAP_DAC_OVERRIDE
// and CAP_DAC_READ_SEARCH are out of its effective set); nothing changes for other users.
class NoPermissionOverride {
  public:
    NoPermissionOverride() {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0;
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        dropped_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~NoPermissionOverride() {
        if (dropped_) ::syscall(SYS_capset, &header_, saved_);
    }
    NoPermissionOverride(const NoPermissionOverride&) = delete;
    NoPermissionOverride& operator=(const NoPermissionOverride&) = delete;

  private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool dropped_ = false;
};

}  // namespace vemlo::test
