#pragma once
// Every file the game writes goes through here, so that nothing planted where it writes (a
// symbolic link, a second hard link, a fifo, a name taken in advance) can send a write anywhere
// else.
//
// A file is replaced by writing a fresh temporary beside it, made exclusively (never opened
// through a link or over a name that exists), flushed to disk, then renamed over the old name
// and the folder flushed: a link at that name is itself replaced, never followed, and the disk
// holds the whole old or the whole new file. An append opens the file without following a link
// and only when it is a regular file with no other name. Folders are held open while their
// files are written, so renaming a folder away meanwhile cannot redirect the files either.
//
// Results are 0 or the errno that stopped the write.
#include <filesystem>
#include <string>
#include <string_view>

namespace plat::files {

enum class Access {
  Owner,     // readable and writable by the owner only (everything in the data folder)
  Everyone,  // as a new file normally is, under the umask (a picture the player asked for)
};

class Folder {
 public:
  // The folder at `path`; a link naming it is followed, as the caller chose that path.
  explicit Folder(const std::filesystem::path& path);
  // The folder `name` inside `parent`, made owner-only when missing and `create` is set. A link,
  // a file or anything else that is not a folder at that name is refused (ENOTDIR).
  Folder(const Folder& parent, const std::string& name, bool create);
  ~Folder();
  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&&) = delete;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  bool ok() const { return fd_ >= 0; }
  int error() const { return err_; }
  const std::filesystem::path& path() const { return path_; }

  // `name` is a plain file name in this folder.
  int replace(const std::string& name, std::string_view data, Access access = Access::Owner) const;
  // As replace, but a name that exists (a link included) is never replaced: EEXIST.
  int create(const std::string& name, std::string_view data, Access access = Access::Owner) const;
  int append(const std::string& name, std::string_view data) const;
  // Whether anything (a dangling link included) has that name.
  bool taken(const std::string& name) const;
  // Removes the name (a file or a link, never what a link points to).
  int remove(const std::string& name) const;

 private:
  // A fresh temporary holding data, flushed; its name, or "" with err set.
  std::string writeTemp(const std::string& name, std::string_view data, Access access,
                        int& err) const;

  std::filesystem::path path_;
  int fd_ = -1;
  int err_ = 0;
};

// The same for a full path, in the folder that holds it.
int replaceFile(const std::filesystem::path& path, std::string_view data,
                Access access = Access::Owner);
int appendFile(const std::filesystem::path& path, std::string_view data);

// Makes `dir` owner-only when missing (its parents as well); 0 when it is a folder after that.
int makePrivateDir(const std::filesystem::path& dir);

// True when someone other than its owner can change what `dir` holds: it belongs to another user,
// or its group or everyone may write in it.
bool openToOthers(const std::filesystem::path& dir);

// Temporaries left by a process that died while writing (".<name>.tmp.<pid>.<n>" whose pid no
// longer runs) are removed; those of a live process stay.
void removeStaleTemps(const std::filesystem::path& dir);

}  // namespace plat::files
