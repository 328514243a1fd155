// Preloaded by the test command's own test: a mount() that refuses binfmt_misc, as kernels before
// 6.7 do inside a user namespace, and passes every other mount on.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <string.h>
#include <sys/mount.h>

typedef int MountFunction(const char*, const char*, const char*, unsigned long, const void*);

int mount(const char* source, const char* target, const char* type, unsigned long flags,
          const void* data) {
  if (type && strcmp(type, "binfmt_misc") == 0) {
    errno = EPERM;
    return -1;
  }
  MountFunction* next = (MountFunction*)dlsym(RTLD_NEXT, "mount");
  return next(source, target, type, flags, data);
}
