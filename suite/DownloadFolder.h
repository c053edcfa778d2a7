// The folder a download goes into: a fresh folder of its own that the program makes inside the
// user's download folder (DownloadDirectory), private to the user (mode 0700), with a name
// nobody else chose ("Velupdate-XXXXXX"). The server's file list names files inside it only, so
// a listed name can never replace or remove anything of the user's beside it; and the whole of
// it goes when the download is not kept.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace suite {

class DownloadFolder {
public:
  // Makes the folder inside parent (parent itself is made when missing); none when it cannot
  // be made (the reason in error).
  static std::optional<DownloadFolder> create(const std::filesystem::path& parent,
                                              std::string_view program, std::string* error = nullptr);
  // Removes the folder with everything in it, unless it was kept.
  ~DownloadFolder();
  DownloadFolder(DownloadFolder&& other) noexcept;
  DownloadFolder& operator=(DownloadFolder&&) = delete;
  DownloadFolder(const DownloadFolder&) = delete;
  DownloadFolder& operator=(const DownloadFolder&) = delete;

  const std::filesystem::path& path() const { return _path; }
  // The folder stays when this object goes (what is in it is the user's now).
  void keep() { _keep = true; }

private:
  explicit DownloadFolder(std::filesystem::path path) : _path(std::move(path)) {}
  std::filesystem::path _path;
  bool _keep = false;
};

// Whether the folder is one a DownloadFolder of the program made (by its name).
bool isDownloadFolder(const std::filesystem::path& folder, std::string_view program);

// Removes such a folder once it is empty; anything else is left alone.
void removeDownloadFolderIfEmpty(const std::filesystem::path& folder, std::string_view program);

}  // namespace suite
