/*
 * Fetches a release and leaves its verified bundles in a folder of the download's own.
 * fileDownload reads the source from the preferences, finds the version and refuses one older than
 * the installed; downloadFiles then fetches the file list and writes, unpacks and verifies each
 * archive before listing its bundle. finish clears up once the caller is done with the bundles.
 * _failure keeps the cause of a failure for failureMessageId. The mutex guards the version, date,
 * bundle list and failure, and is held for short reads and writes, not during a transfer.
 */
#include "updater/FileDownloader.h"

#include "platform/AtomicFile.h"
#include "platform/Preferences.h"
#include "suite/ConfigurationKeys.h"
#include "suite/HandOver.h"
#include "suite/SuitePaths.h"
#include "suite/UpdateCheck.h"
#include "suite/VersionList.h"
#include "updater/BundleManifest.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>

namespace updater {

namespace fs = std::filesystem;

namespace {

// Every console line may carry server text: escaped, line by line.
void logLine(const std::string& text) {
  std::fprintf(stderr, "%s\n", suite::consoleLines(text).c_str());
}

// The search goes on behind the inserted text, so a replacement that holds the pattern is not
// replaced again. from must not be empty, as it would be found at every position.
std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

bool isZipArchive(const fs::path& path) {
  std::string extension = path.extension().string();
  // Lower-cased so that "Velmora.ZIP" counts too; the unsigned char matters because tolower is
  // undefined for most negative values.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".zip";
}

}  // namespace

// "%" is among the allowed characters, so text already escaped passes unchanged: "a b" becomes
// "a%20b", and that stays as it is. Other bytes are escaped one by one, so the two bytes C3 A9
// give "%C3%A9".
std::string escapeURL(std::string_view url) {
  static constexpr std::string_view kAllowed =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~:/?#[]@!$&'()*+,;=%";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : url) {
    if (kAllowed.find(c) != std::string_view::npos) {
      out.push_back(c);
    } else {
      const auto byte = static_cast<unsigned char>(c);
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 15]);
    }
  }
  return out;
}

FileDownloader::FileDownloader(Settings settings) : _settings(std::move(settings)) {
  if (_settings.velmoraDomain.empty()) _settings.velmoraDomain = suite::kVelmoraDomain;
  if (_settings.preferencesRoot.empty())
    _settings.preferencesRoot = platform::Preferences::defaultRoot();
}

void FileDownloader::setProgressBar(ProgressBar bar) {
  _bar = std::move(bar);
}

void FileDownloader::initProgress(int minimum, int maximum) {
  if (_bar.initProgress) _bar.initProgress(minimum, maximum);
}

void FileDownloader::setProgress(int value) {
  if (_bar.setProgress) _bar.setProgress(value);
}

void FileDownloader::initialize() {
  const auto values = suite::ConfigurationValues::forThisBuild(_settings.downloadDirectory);
  platform::Preferences velmora(_settings.velmoraDomain, _settings.preferencesRoot);
  // Only the keys that are missing are added (and the two hand-over keys blanked), in one
  // read-modify-write, so nothing Velmora stores meanwhile is lost.
  velmora.updatePersistentDomain(_settings.velmoraDomain, [&](auto& domain) {
    suite::fillMissingConfigurationKeys(domain, values);
    domain[suite::kBootModeKey] = "";
    domain[suite::kTargetMeterKey] = "";
  });
  std::lock_guard lock(_mutex);
  // The getters give empty values again until the next fileDownload fills them.
  _versionNo.clear();
  _updateDate.clear();
  _listDownloadFiles.reset();
}

std::string FileDownloader::getFileVersion() const {
  std::lock_guard lock(_mutex);
  return _versionNo;
}

std::string FileDownloader::getUpdateDate() const {
  std::lock_guard lock(_mutex);
  return _updateDate;
}

std::vector<fs::path> FileDownloader::getFileList() const {
  std::lock_guard lock(_mutex);
  // A copy, so the caller can go through it without the lock; before a download and after a failed
  // one it is empty.
  return _listDownloadFiles.value_or(std::vector<fs::path>{});
}

// Returns the response even when it failed, with the cause already logged and stored, so callers
// just test ok(). It uses _proxy, which fileDownload has to set first.
platform::HttpResponse FileDownloader::fetch(const std::string& url,
                                             std::chrono::milliseconds timeout,
                                             std::size_t maxBytes) {
  platform::HttpRequest request;
  request.url = url;
  request.timeout = timeout;
  request.proxy = _proxy;
  request.maxBodyBytes = maxBytes;
  request.cancel = &_cancel;
  auto response = platform::httpGet(request);
  if (!response.ok()) {
    logLine("error!!! - " + suite::consoleText(platform::describe(response)));
    setFailure(suite::failureOf(response));
  }
  return response;
}

void FileDownloader::setFailure(suite::DownloadFailure failure) {
  std::lock_guard lock(_mutex);
  _failure = failure;
}

std::string FileDownloader::failureMessageId() const {
  std::lock_guard lock(_mutex);
  switch (_failure) {
    case suite::DownloadFailure::SignatureRefused:
      return "40103";
    case suite::DownloadFailure::ProxyAuth:
      return "40104";
    case suite::DownloadFailure::ForeignRedirect:
      return "40105";
    case suite::DownloadFailure::ServerError:
      return "40106";
    case suite::DownloadFailure::ArchiveRefused:
      return "40107";
    case suite::DownloadFailure::OlderRelease:
      return "40108";
    case suite::DownloadFailure::Network:
      break;
  }
  return "40101";
}

bool FileDownloader::fileDownload() {
  // Network is the starting cause: failures that set nothing more precise, such as a missing
  // version entry or a folder that could not be created, then report "40101", and nothing remains
  // from an earlier run.
  setFailure(suite::DownloadFailure::Network);
  initProgress(0, 100);
  platform::Preferences velmora(_settings.velmoraDomain, _settings.preferencesRoot);
  namespace keys = suite::keys;
  suite::VersionListSource source = suite::readVersionListSource(velmora);
  // The password lives in the credential store (a value still under the old key is moved
  // there); the store is asked only when a proxy is used.
  if (source.proxy.enabled)
    source.proxy.password = _settings.proxyPassword
                                ? _settings.proxyPassword()
                                : suite::readProxyPassword(velmora).value_or("");
  _proxy = source.proxy;
  const std::string& baseURL = source.baseURL;
  platform::HttpResponse listError;
  const auto list = suite::fetchVersionList(source, &_cancel, &listError);
  if (!list) {
    setFailure(suite::failureOf(listError));
    return false;
  }
  const suite::VersionEntry* entry = list->find(suite::kApplicationKey);
  if (entry == nullptr) {
    logLine("strVersion = nil");
    return false;
  }
  {
    std::lock_guard lock(_mutex);
    // Stored before the comparison below, so getFileVersion names the offered release even when it
    // is refused as older.
    _versionNo = entry->version;
    _updateDate = entry->date;
  }
  const auto installed = velmora.stringForKey(keys::VkrSoftwareInstallVersion);
  // Strictly less, so the installed release itself can be downloaded again.
  if (suite::leadingNumber(entry->version) < suite::leadingNumber(installed)) {
    logLine("release " + entry->version + " is older than the installed " + installed.value_or(""));
    setFailure(suite::DownloadFailure::OlderRelease);
    return false;
  }
  const std::string listPath = replaceAll(
      velmora.stringForKey(keys::DownloadListAppURL).value_or(""), "<VERSION>", entry->version);
  // Every file goes into a folder of this download's own: whatever the list names, nothing
  // of the user's in the download folder is written or removed.
  std::string error;
  auto folder = suite::DownloadFolder::create(
      velmora.stringForKey(keys::DownloadDirectory).value_or(""), "Velupdate", &error);
  if (!folder) {
    logLine("error!!! - " + error);
    return false;
  }
  _download.reset();
  _download.emplace(std::move(*folder));
  const bool ok = downloadFiles(baseURL, escapeURL(suite::serverURL(baseURL, listPath)),
                                _download->path().string(), entry->version);
  if (!ok) {
    // Nothing of a failed download is left behind.
    _download.reset();
    std::lock_guard lock(_mutex);
    _listDownloadFiles.reset();
  }
  return ok;
}

fs::path FileDownloader::downloadFolder() const {
  return _download ? _download->path() : fs::path();
}

void FileDownloader::finish() {
  // A second call, or one after a failed download, does nothing.
  if (!_download) return;
  std::error_code ec;
  for (const auto& bundle : getFileList()) fs::remove_all(bundle, ec);
  fs::remove_all(_download->path() / "_work", ec);
  // Files other than the bundles, such as downloads that were no archives, make the folder stay.
  // is_empty also returns false on an error, so in doubt the folder is kept.
  if (!fs::is_empty(_download->path(), ec)) _download->keep();
  _download.reset();
}

// Goes through the list in order; a failed fetch, unpacking or verification ends it with false,
// and fileDownload then drops the bundles already listed together with the folder.
bool FileDownloader::downloadFiles(const std::string& baseURL, const std::string& listURL,
                                   const std::string& downloadDirectory,
                                   const std::string& version) {
  const auto listReply =
      fetch(listURL, platform::HttpRequest::kVersionListTimeout, suite::kMaxListBytes);
  if (!listReply.ok()) return false;
  const std::string listText = listReply.text();
  logLine(listText);
  const auto fileList = suite::parseFileList(listText);
  if (!fileList) {
    logLine("error!!! - the file list names no folder");
    return false;
  }
  // A name that is not a plain file name would become a path outside the download folder.
  if (fileList->refusedNames > 0) {
    logLine("error!!! - the file list names a file that is not a plain file name");
    return false;
  }
  {
    std::lock_guard lock(_mutex);
    _listDownloadFiles.emplace();
  }
  const BundleVerifier verifier(_settings.trustedKeys);
  // The bar counts the list's lines: each file's line before it is fetched; the number of
  // lines once "[Status]" ends the list, the last line's index when the list just ends.
  const auto lines = static_cast<int>(fileList->lineCount);
  initProgress(0, lines);
  for (std::size_t i = 0; i < fileList->files.size(); ++i) {
    setProgress(static_cast<int>(fileList->fileLines[i]));
    const std::string& name = fileList->files[i];
    const std::string url = escapeURL(baseURL + "/" + fileList->folder + "/" + name);
    logLine("request url ->> " + url);
    const auto reply =
        fetch(url, _settings.fileTimeout, platform::HttpRequest::kDefaultMaxBodyBytes);
    if (!reply.ok()) return false;
    const fs::path file = fs::path(downloadDirectory) / name;
    const std::string_view bytes(reinterpret_cast<const char*>(reply.body.data()),
                                 reply.body.size());
    if (!platform::writeFileAtomically(file, bytes, {0644, false})) {
      logLine("write file failed...");
      continue;
    }
    // Only an archive yields a bundle; any other file stays in the folder as fetched and is not
    // listed.
    if (!isZipArchive(file)) continue;
    const auto unpacked = updater::unZip(file, downloadDirectory, _settings.unzip);
    if (!unpacked.ok) {
      logLine(file.filename().string() + ": " + unpacked.detail);
      logLine("unzip file failed...");
      // Only an exceeded limit has a cause of its own; other unpacking failures keep the Network
      // set at the start of fileDownload.
      if (unpacked.overLimit) setFailure(suite::DownloadFailure::ArchiveRefused);
      return false;
    }
    // Archive and bundle share their base name: "Velmora.zip" must unpack to a folder
    // "Velmora.app", and the signed manifest must carry that same name.
    fs::path bundle = file;
    bundle.replace_extension(".app");
    // version comes from the version list, so a correctly signed bundle of another release is
    // refused here.
    const auto check = verifier.verify(bundle, version);
    if (!check.ok()) {
      logLine(bundle.filename().string() + " refused: " + check.detail);
      setFailure(suite::DownloadFailure::SignatureRefused);
      std::error_code ec;
      fs::remove_all(bundle, ec);
      return false;
    }
    // Taken per bundle, so getFileList can be called from another thread while files are still
    // being fetched.
    std::lock_guard lock(_mutex);
    _listDownloadFiles->push_back(bundle);
  }
  setProgress(fileList->statusLine ? lines : lines - 1);
  return true;
}

bool FileDownloader::unZip(const fs::path& archive, const fs::path& destination) {
  // The qualifier is needed because the member of the same name hides the free function. This path
  // only unpacks and logs: it neither verifies a bundle nor sets _failure.
  const auto result = updater::unZip(archive, destination, _settings.unzip);
  if (!result.ok) logLine(archive.filename().string() + ": " + result.detail);
  return result.ok;
}

}  // namespace updater
