/* A FUSE file system of files that misbehave the way real ones do, for the fault tests.
 *
 * Usage: fault_fs MOUNT-POINT [FUSE OPTIONS...]
 * Mount it with attribute caching off and it serves every read itself (direct I/O), so a
 * program sees exactly the faults below. Byte i of every file is byte_at(i), so the right
 * check code of any length is known to the test. Each file is named by its fault:
 *
 *   whole            1 MiB, no fault
 *   error-at-first   1 MiB, a read that covers byte 0 fails with EIO
 *   error-in-middle  1 MiB, a read that covers byte 512 Ki fails with EIO
 *   error-at-last    1 MiB, a read that covers the last byte fails with EIO
 *   short-reads      1 MiB, no read delivers more than 1000 bytes
 *   ends-early       its size says 1 MiB; reads stop (deliver nothing) at 600 KiB
 *   open-eio         opening fails with EIO
 *   open-eacces      opening fails with EACCES (its mode says readable)
 *   size-zero        its size says 0 (as /proc's files do); reads deliver 300000 bytes
 *   grows            512 KiB at the open; once a read reaches 256 KiB it is 1 MiB long
 *   slow             700 KiB, no fault, but every look-up takes 3 seconds
 */
#define FUSE_USE_VERSION 31
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <stdatomic.h>
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { KiB = 1024, MiB = 1024 * KiB };

struct fault_file {
  const char* name;
  off_t size;     /* what getattr says */
  off_t length;   /* where reads stop delivering */
  off_t error_at; /* a read covering this byte fails with EIO; -1: none */
  size_t most;    /* the most a read delivers; 0: no limit */
  int open_error; /* what open fails with; 0: it opens */
  unsigned slow_lookup_seconds;
};

static const struct fault_file files[] = {
    {"whole", MiB, MiB, -1, 0, 0, 0},
    {"error-at-first", MiB, MiB, 0, 0, 0, 0},
    {"error-in-middle", MiB, MiB, 512 * KiB, 0, 0, 0},
    {"error-at-last", MiB, MiB, MiB - 1, 0, 0, 0},
    {"short-reads", MiB, MiB, -1, 1000, 0, 0},
    {"ends-early", MiB, 600 * KiB, -1, 0, 0, 0},
    {"open-eio", MiB, MiB, -1, 0, EIO, 0},
    {"open-eacces", MiB, MiB, -1, 0, EACCES, 0},
    {"size-zero", 0, 300000, -1, 0, 0, 0},
    {"grows", 512 * KiB, 512 * KiB, -1, 0, 0, 0},
    {"slow", 700 * KiB, 700 * KiB, -1, 0, 0, 3},
};
enum { file_count = sizeof files / sizeof files[0] };

/* The growing file's length now: its starting length until a read reaches 256 KiB. */
static _Atomic off_t grown_length = 512 * KiB;

/* A byte that depends on every bit of its position's low 32, and repeats with no short period
 * (Knuth's multiplicative hash, its top byte). */
static unsigned char byte_at(off_t position) {
  return (unsigned char)(((uint32_t)position * 2654435761u) >> 24);
}

static const struct fault_file* find(const char* path) {
  for (int i = 0; i < file_count; ++i)
    if (path[0] == '/' && strcmp(path + 1, files[i].name) == 0) return &files[i];
  return NULL;
}

static int is_growing(const struct fault_file* file) {
  return strcmp(file->name, "grows") == 0;
}

static int fault_getattr(const char* path, struct stat* st, struct fuse_file_info* fi) {
  (void)fi;
  memset(st, 0, sizeof *st);
  if (strcmp(path, "/") == 0) {
    st->st_mode = S_IFDIR | 0755;
    st->st_nlink = 2;
    return 0;
  }
  const struct fault_file* file = find(path);
  if (!file) return -ENOENT;
  if (file->slow_lookup_seconds) sleep(file->slow_lookup_seconds);
  st->st_mode = S_IFREG | 0444;
  st->st_nlink = 1;
  st->st_size = is_growing(file) ? atomic_load(&grown_length) : file->size;
  return 0;
}

static int fault_readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset,
                         struct fuse_file_info* fi, enum fuse_readdir_flags flags) {
  (void)offset, (void)fi, (void)flags;
  if (strcmp(path, "/") != 0) return -ENOENT;
  fill(buffer, ".", NULL, 0, 0);
  fill(buffer, "..", NULL, 0, 0);
  for (int i = 0; i < file_count; ++i) fill(buffer, files[i].name, NULL, 0, 0);
  return 0;
}

static int fault_open(const char* path, struct fuse_file_info* fi) {
  const struct fault_file* file = find(path);
  if (!file) return -ENOENT;
  if (file->open_error) return -file->open_error;
  if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EACCES;
  if (is_growing(file)) atomic_store(&grown_length, file->length);
  fi->direct_io = 1; /* every read comes here, none from the page cache */
  return 0;
}

static int fault_read(const char* path, char* buffer, size_t size, off_t offset,
                      struct fuse_file_info* fi) {
  (void)fi;
  const struct fault_file* file = find(path);
  if (!file) return -ENOENT;
  off_t length = file->length;
  if (is_growing(file)) {
    if (offset + (off_t)size >= 256 * KiB) atomic_store(&grown_length, MiB);
    length = atomic_load(&grown_length);
  }
  if (file->error_at >= 0 && offset <= file->error_at && file->error_at < offset + (off_t)size)
    return -EIO;
  if (offset >= length) return 0;
  if ((off_t)size > length - offset) size = (size_t)(length - offset);
  if (file->most && size > file->most) size = file->most;
  for (size_t i = 0; i < size; ++i) buffer[i] = (char)byte_at(offset + (off_t)i);
  return (int)size;
}

static const struct fuse_operations operations = {
    .getattr = fault_getattr,
    .readdir = fault_readdir,
    .open = fault_open,
    .read = fault_read,
};

int main(int argc, char* argv[]) {
  return fuse_main(argc, argv, &operations, NULL);
}
