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
 *   longer-at-block  its size says 102400 (25 reads of 4096); reads go on to 307200, as a
 *                    network file system's stale size lets them
 *   longer           its size says 100000; reads go on to 300000
 *   open-eio         opening fails with EIO
 *   open-eacces      opening fails with EACCES (its mode says readable)
 *   size-zero        its size says 0 (as /proc's files do); reads deliver 300000 bytes
 *   grows            512 KiB at the open; once a read reaches 256 KiB it is 1 MiB long
 *   slow             700 KiB, no fault, but every look-up takes 3 seconds (and says on standard
 *                    error when it begins)
 */
#define FUSE_USE_VERSION 31
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <stdatomic.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { KiB = 1024, MiB = 1024 * KiB };

struct fault_file {
  const char* name;
  off_t size;      /* what getattr says */
  off_t length;    /* where reads stop delivering */
  bool read_error; /* a read covering error_at fails with EIO */
  off_t error_at;
  size_t most;    /* the most a read delivers; 0: no limit */
  int open_error; /* what open fails with; 0: it opens */
  unsigned slow_lookup_seconds;
  off_t grows_at; /* once a read reaches this byte, size and length become grows_to; 0: never */
  off_t grows_to;
};

static const struct fault_file files[] = {
    {.name = "whole", .size = MiB, .length = MiB},
    {.name = "error-at-first", .size = MiB, .length = MiB, .read_error = true, .error_at = 0},
    {.name = "error-in-middle",
     .size = MiB,
     .length = MiB,
     .read_error = true,
     .error_at = 512 * KiB},
    {.name = "error-at-last", .size = MiB, .length = MiB, .read_error = true, .error_at = MiB - 1},
    {.name = "short-reads", .size = MiB, .length = MiB, .most = 1000},
    {.name = "ends-early", .size = MiB, .length = 600 * KiB},
    {.name = "longer-at-block", .size = 102400, .length = 307200},
    {.name = "longer", .size = 100000, .length = 300000},
    {.name = "open-eio", .size = MiB, .length = MiB, .open_error = EIO},
    {.name = "open-eacces", .size = MiB, .length = MiB, .open_error = EACCES},
    {.name = "size-zero", .size = 0, .length = 300000},
    {.name = "grows",
     .size = 512 * KiB,
     .length = 512 * KiB,
     .grows_at = 256 * KiB,
     .grows_to = MiB},
    {.name = "slow", .size = 700 * KiB, .length = 700 * KiB, .slow_lookup_seconds = 3},
};
enum { file_count = sizeof files / sizeof files[0] };

/* Whether the growing file has grown since it was last opened (there is one such file). */
static atomic_bool grown;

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

static int has_grown(const struct fault_file* file) {
  return file->grows_at && atomic_load(&grown);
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
  if (file->slow_lookup_seconds) {
    /* Told, so that a test knows when a program has begun to wait on it. */
    fprintf(stderr, "look-up of %s begins\n", path);
    sleep(file->slow_lookup_seconds);
  }
  st->st_mode = S_IFREG | 0444;
  st->st_nlink = 1;
  st->st_size = has_grown(file) ? file->grows_to : file->size;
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
  if (file->grows_at) atomic_store(&grown, false);
  fi->direct_io = 1; /* every read comes here, none from the page cache */
  return 0;
}

static int fault_read(const char* path, char* buffer, size_t size, off_t offset,
                      struct fuse_file_info* fi) {
  (void)fi;
  const struct fault_file* file = find(path);
  if (!file) return -ENOENT;
  if (file->grows_at && offset + (off_t)size >= file->grows_at) atomic_store(&grown, true);
  const off_t length = has_grown(file) ? file->grows_to : file->length;
  if (file->read_error && offset <= file->error_at && file->error_at < offset + (off_t)size)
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
