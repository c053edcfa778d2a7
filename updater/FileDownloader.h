// Velupdate's downloader: fills in the configuration keys missing from Velmora's domain, reads
// the release from the server's version list (the last "APLM" line, as Velmora does when it
// offers the release), fetches the release's file list and every file it names into the
// download's own folder (made fresh inside the download folder), unpacks each zip archive
// beside itself and accepts the bundle only when
// the bundle signature checks out for that bundle and that release.
//
// Server text is outside input: only plain file names are taken, only a 2xx reply counts,
// and a release older than the installed one is refused (the version list is not signed, so
// it could offer an old signed release).
#pragma once

#include "platform/HttpClient.h"
#include "suite/DownloadFailure.h"
#include "suite/DownloadFolder.h"
#include "updater/BundleSignature.h"
#include "updater/Unzip.h"
#include "updater/UpdateRun.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace updater {

class FileDownloader final : public ReleaseDownloader {
public:
  struct Settings {
    std::string velmoraDomain;              // default: suite's Velmora domain
    std::filesystem::path preferencesRoot;  // default: the preferences folder
    // The user's downloads folder, the default of DownloadDirectory.
    std::string downloadDirectory;
    // The keys whose bundle signatures count.
    std::vector<PublicKey> trustedKeys;
    UnzipOptions unzip;
    std::chrono::milliseconds fileTimeout{60'000};
    // The proxy password; by default the credential store's (see suite::readProxyPassword).
    std::function<std::string()> proxyPassword;
  };
  // The progress bar: its range and its value; called on the download thread, each hops to
  // the main thread itself.
  struct ProgressBar {
    std::function<void(int minimum, int maximum)> initProgress;
    std::function<void(int value)> setProgress;
  };

  explicit FileDownloader(Settings settings);

  void setProgressBar(ProgressBar bar);
  void initialize() override;
  bool fileDownload() override;
  // Unpacks archive into destination (see Unzip.h).
  bool unZip(const std::filesystem::path& archive, const std::filesystem::path& destination);
  std::string getFileVersion() const override;
  std::string getUpdateDate() const override;
  std::vector<std::filesystem::path> getFileList() const override;
  void cancel() override { _cancel = true; }
  // Removes the unpacked bundles and the work folder from the download's folder; the folder
  // itself stays only when it holds the other files the release listed.
  void finish() override;
  std::string failureMessageId() const override;
  // The download's own folder inside DownloadDirectory; empty before fileDownload.
  std::filesystem::path downloadFolder() const;

private:
  bool downloadFiles(const std::string& baseURL, const std::string& listURL,
                     const std::string& downloadDirectory, const std::string& version);
  void initProgress(int minimum, int maximum);
  void setProgress(int value);
  void setFailure(suite::DownloadFailure failure);

  Settings _settings;
  ProgressBar _bar;
  std::atomic<bool> _cancel{false};
  mutable std::mutex _mutex;  // the three results, read from the main thread too
  std::optional<std::vector<std::filesystem::path>> _listDownloadFiles;
  std::string _versionNo;
  std::string _updateDate;
  suite::DownloadFailure _failure = suite::DownloadFailure::Network;
  platform::HttpResponse fetch(const std::string& url, std::chrono::milliseconds timeout,
                               std::size_t maxBytes);
  platform::HttpProxy _proxy;  // as the domain gave it for this run
  std::optional<suite::DownloadFolder> _download;
};

// The address with every character that may not stand in a URL written as %XX; the scheme,
// slashes and characters already escaped stay.
std::string escapeURL(std::string_view url);

}  // namespace updater
