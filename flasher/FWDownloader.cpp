#include "flasher/FWDownloader.h"

#include <cstdio>
#include <filesystem>

#include "deviceProgressIndicator.h"
#include "platform/AtomicFile.h"
#include "suite/DownloadFailure.h"
#include "suite/DownloadFolder.h"
#include "suite/HandOver.h"
#include "suite/UpdateCheck.h"
#include "suite/VersionList.h"

namespace flasher {

namespace {

namespace keys = suite::keys;

// Downloaded files are readable by the user alone until they are written into the meter and
// deleted.
constexpr mode_t kDownloadedFileMode = 0600;

}  // namespace

std::optional<std::string> FWDownloader::keyForMode(int mode) {
  switch (mode) {
    case 0:
      return "Q-612D_DR";
    case 1:
      return "Q-612CINE";
    case 2:
      return "Q-314D";
    case 3:
      return "Q-314DR";
    case 4:
      return "Q-314RFA";
    case 5:
      return "Q-314RFL";
    case 6:
      return "Q-314RFU";
    case 9:
      return "Q-314DR_EL";
    case 10:
      return "Q-314DR_PX";
    case 12:
      return "Q-905D";
    case 14:
      return "Q-905RFA";
    case 15:
      return "Q-905RFL";
    case 16:
      return "Q-905RFU";
    default:
      return std::nullopt;
  }
}

FWDownloader::FWDownloader(platform::Preferences& velmora, suite::ConfigurationValues values)
    : _velmora(velmora), _values(std::move(values)) {
  // The credential store's (a value still under the old key is moved there).
  _password = [this] { return suite::readProxyPassword(_velmora).value_or(""); };
}

void FWDownloader::setProxyPassword(std::function<std::string()> password) {
  _password = std::move(password);
}

void FWDownloader::initialize() {
  _velmora.update([&](platform::Preferences::Dictionary& domain) {
    suite::fillMissingConfigurationKeys(domain, _values);
    domain[suite::kBootModeKey] = std::string();
    domain[suite::kTargetMeterKey] = std::string();
  });
}

void FWDownloader::initProgress(int minimum, int maximum) {
  if (!_progressBar) return;
  _progressBar->progressSetMinMax(minimum, maximum);
  _progressBar->progressSetValue(minimum);
}

void FWDownloader::setProgress(int value) {
  if (_progressBar) _progressBar->progressSetValue(value);
}

platform::HttpResponse FWDownloader::get(const std::string& url,
                                         const platform::HttpProxy& proxy) {
  platform::HttpRequest request;
  request.url = url;
  request.timeout = _timeout;
  request.proxy = proxy;
  request.cancel = _cancel;
  auto response = platform::httpGet(request);
  if (!response.ok()) {
    std::fprintf(stderr, "error!!! - %s\n", suite::consoleText(platform::describe(response)).c_str());
    _failure = suite::failureOf(response);
  }
  return response;
}

std::string FWDownloader::failureMessageId() const {
  switch (_failure) {
    case suite::DownloadFailure::ProxyAuth:
      return "50125";
    case suite::DownloadFailure::ForeignRedirect:
      return "50126";
    case suite::DownloadFailure::ServerError:
      return "50127";
    default:
      return "50100";
  }
}

bool FWDownloader::downLoader(int mode, std::string& strDLFPath) {
  _failure = suite::DownloadFailure::Network;
  initProgress(0, 100);
  strDLFPath.clear();
  const auto text = [&](const char* key) { return _velmora.stringForKey(key).value_or(""); };
  auto source = suite::readVersionListSource(_velmora);
  if (source.proxy.enabled) source.proxy.password = _password();
  const std::string& baseURL = source.baseURL;
  const platform::HttpProxy& proxy = source.proxy;
  const std::filesystem::path folder = text(keys::DownloadDirectory);

  auto listReply = get(suite::serverURL(baseURL, source.versionConfirmURL), proxy);
  if (!listReply.ok()) return false;
  const auto key = keyForMode(mode);
  if (!key) return false;
  const auto version = suite::lastListedVersion(listReply.text(), *key);
  if (!version) return false;
  // The version becomes part of the file list's address: server text of any other form is
  // not put there.
  if (!suite::isSafeVersion(*version)) {
    std::fprintf(stderr, "error!!! - the version of %s is no version\n", key->c_str());
    return false;
  }

  const std::string path = suite::fillPathTemplate(text(keys::DownloadListFirmURL), *key, *version);
  auto fileListReply = get(suite::serverURL(baseURL, path), proxy);
  if (!fileListReply.ok()) return false;
  // A list too short to name its folder is no list: the download failed.
  const auto list = suite::parseFileList(fileListReply.text());
  if (!list) {
    std::fprintf(stderr, "error!!! - file list of %zu bytes names no folder\n",
                 fileListReply.body.size());
    return false;
  }
  // The files go into a folder of this download's own, so the list cannot name anything of
  // the user's beside it; the folder stays only with the line file in it.
  std::string folderError;
  auto own = suite::DownloadFolder::create(folder, "Velflash", &folderError);
  if (!own) {
    std::fprintf(stderr, "error!!! - %s\n", folderError.c_str());
    return false;
  }
  // The bar counts the list's lines: each file's line before it is fetched, and at the end
  // the line that ended the list.
  initProgress(0, static_cast<int>(list->lineCount));
  for (std::size_t i = 0; i < list->files.size(); ++i) {
    setProgress(static_cast<int>(list->fileLines[i]));
    const std::string& name = list->files[i];
    auto file = get(suite::serverURL(baseURL, list->folder + "/" + name), proxy);
    if (!file.ok()) {
      strDLFPath.clear();  // the folder goes, with every file of this download
      return false;
    }
    const auto stored = own->path() / name;
    platform::AtomicFileOptions options;
    options.newFileMode = kDownloadedFileMode;
    options.keepPermissions = false;
    const auto written = platform::writeFileAtomically(
        stored, std::string_view(reinterpret_cast<const char*>(file.body.data()), file.body.size()),
        options);
    if (!written) {
      std::fprintf(stderr, "write failed: %s (%s)\n", suite::consoleText(stored.string()).c_str(),
                   written.message().c_str());
      continue;
    }
    if (stored.extension() == ".dlf") {
      strDLFPath = stored.string();
    } else {
      std::error_code ec;
      if (!std::filesystem::remove(stored, ec))
        std::fprintf(stderr, "remove failed: %s\n", suite::consoleText(stored.string()).c_str());
    }
  }
  setProgress(static_cast<int>(list->statusLine.value_or(list->lineCount - 1)));
  if (!strDLFPath.empty()) own->keep();
  return true;
}

}  // namespace flasher
