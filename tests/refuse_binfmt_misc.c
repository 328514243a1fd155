// Preloaded by the test command's own test: mounting binfmt_misc is refused, as kernels before
// 6.7 refuse it inside a user namespace, and every other mount is passed on. Both ways of
// mounting are covered: mount() (util-linux 2.38) and fsopen(), the first step of the newer
// mount calls (util-linux 2.41).
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <string.h>

typedef int MountFunction(const char*, const char*, const char*, unsigned long, const void*);
typedef int FsopenFunction(const char*, unsigned int);

static int IsBinfmtMisc(const char* type) {
  return type && strcmp(type, "binfmt_misc") == 0;
}

int mount(const char* source, const char* target, const char* type, unsigned long flags,
          const void* data) {
  if (IsBinfmtMisc(type)) {
    errno = EPERM;
    return -1;
  }
  MountFunction* next = (MountFunction*)dlsym(RTLD_NEXT, "mount");
  return next(source, target, type, flags, data);
}

int fsopen(const char* type, unsigned int flags) {
  if (IsBinfmtMisc(type)) {
    errno = EPERM;
    return -1;
  }
  FsopenFunction* next = (FsopenFunction*)dlsym(RTLD_NEXT, "fsopen");
  if (!next) {
    errno = ENOSYS;
    return -1;
  }
  return next(type, flags);
}
