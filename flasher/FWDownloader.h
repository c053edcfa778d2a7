// Fetches a firmware line file from the update server: the version list, the model's file
// list built from its template, then every listed file into the download folder, keeping
// only the line file. Called on Velflash's download workers, one call at a time; the
// requests run on the calling thread.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "platform/HttpClient.h"
#include "platform/Preferences.h"
#include "suite/ConfigurationKeys.h"
#include "suite/DownloadFailure.h"

class deviceProgressIndicator;

namespace flasher {

class FWDownloader {
public:
  // The version-list key a firmware kind code stands for; none for the codes without one.
  static std::optional<std::string> keyForMode(int mode);

  // velmora: Velmora's preferences domain, read fresh at every call. values: what a missing
  // configuration key is filled with.
  FWDownloader(platform::Preferences& velmora, suite::ConfigurationValues values);

  // Where the proxy password comes from; by default a value still found under
  // ProxyPasswordSettings.
  void setProxyPassword(std::function<std::string()> password);
  // Ends a running request early when set (the program quits).
  void setCancel(const std::atomic<bool>* cancel) { _cancel = cancel; }
  // Time-out of every request (60 s).
  void setTimeout(std::chrono::milliseconds timeout) { _timeout = timeout; }

  // Fills the missing configuration keys into Velmora's domain.
  void initialize();
  // YES when the version list and the file list were read and every listed file was
  // fetched (a file that cannot be stored is skipped); strDLFPath is then the stored line
  // file, or "" when the list named none.
  bool downLoader(int mode, std::string& strDLFPath);
  // After a failed downLoader: the message that names why ("50100" for the network, or the
  // proxy's refusal, a redirect elsewhere, a server error).
  std::string failureMessageId() const;

  // Not owned; its calls come on the worker's thread.
  void setProgressBar(deviceProgressIndicator* progressBar) { _progressBar = progressBar; }
  void initProgress(int minimum, int maximum);
  void setProgress(int value);

private:
  platform::HttpResponse get(const std::string& url, const platform::HttpProxy& proxy);

  platform::Preferences& _velmora;
  suite::ConfigurationValues _values;
  std::function<std::string()> _password;
  const std::atomic<bool>* _cancel = nullptr;
  std::chrono::milliseconds _timeout = platform::HttpRequest::kDownloadTimeout;
  deviceProgressIndicator* _progressBar = nullptr;
  suite::DownloadFailure _failure = suite::DownloadFailure::Network;
};

}  // namespace flasher
