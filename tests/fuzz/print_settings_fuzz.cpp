// Any bytes as the print settings stored under "PrintInfo". They are refused or read; what
// reads is a page the printer can be given (paper, margins inside it, no scaling of zero or
// less, page numbers that are page numbers) and is stored again as settings that read back
// the same, in the same stored form.
#include "VKRPrintInfo.h"

#include <QByteArray>
#include <QMarginsF>
#include <QRectF>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray stored(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const auto info = VKRPrintInfo::deserialize(stored);
  if (!info) return 0;

  const QPageLayout& layout = info->pageLayout;
  if (!layout.isValid() || !layout.pageSize().isValid()) std::abort();
  const QRectF full = layout.fullRect();
  const QMarginsF m = layout.margins();
  if (m.left() < 0 || m.top() < 0 || m.right() < 0 || m.bottom() < 0 ||
      m.left() + m.right() >= full.width() || m.top() + m.bottom() >= full.height())
    std::abort();
  if (!(info->scalingFactor > 0)) std::abort();
  if (info->firstPage < 0 || info->lastPage < 0) std::abort();

  const QByteArray again = info->serialize();
  const auto reread = VKRPrintInfo::deserialize(again);
  if (!reread || !(*reread == *info)) std::abort();
  if (reread->serialize() != again) std::abort();
  return 0;
}
