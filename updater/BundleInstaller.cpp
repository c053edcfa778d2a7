#include "updater/BundleInstaller.h"

#include <cerrno>
#include <cstdio>
#include <utility>

#include <sys/stat.h>

namespace updater {

namespace fs = std::filesystem;

namespace {

constexpr const char* kAsideExtension = ".oldapp";
constexpr const char* kCopyExtension = ".partial";

void logLine(const std::string& text) {
  std::fprintf(stderr, "Velupdate: %s\n", text.c_str());
}

fs::path asidePath(const fs::path& bundle) {
  fs::path aside = bundle;
  aside.replace_extension(kAsideExtension);
  return aside;
}

bool itemExists(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::error_code chmodItem(const fs::path& path, mode_t mode) {
  return ::chmod(path.c_str(), mode) == 0 ? std::error_code()
                                          : std::error_code(errno, std::system_category());
}

}  // namespace

std::error_code moveItem(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) == 0) return {};
  if (errno != EXDEV) return {errno, std::system_category()};
  std::error_code ec;
  const fs::path copy = to.string() + kCopyExtension;
  fs::remove_all(copy, ec);
  fs::copy(from, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  if (!ec && ::rename(copy.c_str(), to.c_str()) != 0) ec = {errno, std::system_category()};
  if (ec) {
    std::error_code ignored;
    fs::remove_all(copy, ignored);
    return ec;
  }
  fs::remove_all(from, ec);
  return ec;
}

std::error_code setInstalledModes(const fs::path& bundle) {
  std::error_code ec;
  auto apply = [](const fs::path& path) -> std::error_code {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {errno, std::system_category()};
    if (S_ISLNK(st.st_mode)) return {};
    const bool executable = S_ISDIR(st.st_mode) || (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH));
    return chmodItem(path, executable ? 0755 : 0644);
  };
  if (auto error = apply(bundle)) return error;
  for (fs::recursive_directory_iterator it(bundle, ec), end; !ec && it != end; it.increment(ec))
    if (auto error = apply(it->path())) return error;
  return ec;
}

BundleInstaller::BundleInstaller(fs::path installFolder, fs::path ownBundle, Mover mover)
    : _folder(std::move(installFolder)), _own(std::move(ownBundle)), _move(std::move(mover)) {}

BundleInstaller::Result BundleInstaller::install(const std::vector<fs::path>& bundles,
                                                 const std::function<void(std::size_t)>& placed) {
  Result result;
  std::vector<std::pair<fs::path, fs::path>> asides;    // old bundle, its aside path
  std::vector<std::pair<fs::path, fs::path>> placedIn;  // new bundle's source, its target
  auto moveAside = [&](const fs::path& old) -> bool {
    if (!itemExists(old)) return true;
    const fs::path aside = asidePath(old);
    std::error_code ec;
    fs::remove_all(aside, ec);
    if (ec) logLine(aside.string() + ": " + ec.message());
    if (const auto error = _move(old, aside)) {
      result.detail = old.string() + ": " + error.message();
      return false;
    }
    asides.emplace_back(old, aside);
    return true;
  };
  auto rollBack = [&] {
    for (auto it = placedIn.rbegin(); it != placedIn.rend(); ++it)
      if (const auto error = _move(it->second, it->first))
        logLine("cannot take back " + it->second.string() + ": " + error.message());
    for (auto it = asides.rbegin(); it != asides.rend(); ++it)
      if (const auto error = _move(it->second, it->first))
        logLine("cannot put back " + it->first.string() + ": " + error.message());
  };

  std::error_code ec;
  fs::create_directories(_folder, ec);
  for (const auto& bundle : bundles) {
    const fs::path target = _folder / bundle.filename();
    const bool own = !_own.empty() && bundle.filename() == _own.filename();
    if ((own && _own != target && !moveAside(_own)) || !moveAside(target)) {
      rollBack();
      logLine(result.detail);
      return result;
    }
  }
  for (std::size_t j = 0; j < bundles.size(); ++j) {
    const fs::path target = _folder / bundles[j].filename();
    std::error_code error = setInstalledModes(bundles[j]);
    if (!error) error = _move(bundles[j], target);
    if (error) {
      result.detail = target.string() + ": " + error.message();
      logLine(result.detail);
      rollBack();
      return result;
    }
    placedIn.emplace_back(bundles[j], target);
    if (placed) placed(j);
  }
  for (const auto& [old, aside] : asides) {
    fs::remove_all(aside, ec);
    if (ec) logLine(aside.string() + ": " + ec.message());
  }
  result.ok = true;
  return result;
}

}  // namespace updater
