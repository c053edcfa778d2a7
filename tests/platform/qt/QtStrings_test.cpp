/*
 * Compares the compiled strings table with the XML source it is built from. sourceEntries() reads
 * the source afresh with an XML reader, and the tests then look each ID up through QtStrings,
 * check the order of the IDs, and check that an ID without a text, or without a table at all,
 * comes back unchanged.
 */
#include "platform/qt/QtStrings.h"

#include <QFile>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using platform::QtStrings;

const QString kTable = QStringLiteral(VELMORA_STRINGS_DIR "/Velmora.qm");
const QString kSource = QStringLiteral(VELMORA_SOURCE_DIR "/resources/strings/Velmora.ts");

// The (ID, text) pairs of the strings table's source, in file order.
std::vector<std::pair<std::string, std::string>> sourceEntries() {
  std::vector<std::pair<std::string, std::string>> entries;
  QFile file(kSource);
  if (!file.open(QIODevice::ReadOnly)) return entries;
  QXmlStreamReader xml(&file);
  std::string id;
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    // The id is kept from the message element until the translation inside it is reached, which
    // makes the pair.
    if (xml.name() == QLatin1String("message"))
      id = xml.attributes().value("id").toString().toStdString();
    if (xml.name() == QLatin1String("translation"))
      entries.emplace_back(id, xml.readElementText().toStdString());
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return entries;
}

TEST(QtStrings, EveryIdOfTheSourceTableIsCompiledAndFound) {
  QtStrings strings;
  ASSERT_TRUE(strings.load(kTable));
  const auto entries = sourceEntries();
  // A source that cannot be opened gives an empty list, and the loop below would then pass without
  // comparing anything.
  ASSERT_FALSE(entries.empty());
  for (const auto& [id, text] : entries) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(strings.text(id), text);
  }
}

TEST(QtStrings, SourceTableIsSortedByIdWithoutDuplicates) {
  const auto entries = sourceEntries();
  for (std::size_t i = 1; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i].first);
    // Strictly less, so a duplicate fails as well as a wrong order. The IDs are compared as text,
    // not as numbers.
    EXPECT_LT(entries[i - 1].first, entries[i].first);
  }
}

TEST(QtStrings, AMissingIdGivesTheIdItself) {
  QtStrings strings;
  ASSERT_TRUE(strings.load(kTable));
  EXPECT_EQ(strings.text("99999"), "99999");
  EXPECT_EQ(strings.text(""), "");
}

TEST(QtStrings, WithoutATableEveryIdStandsForItself) {
  QtStrings strings;
  EXPECT_FALSE(strings.load(QStringLiteral(VELMORA_STRINGS_DIR "/NoSuchTable.qm")));
  EXPECT_EQ(strings.text("20000"), "20000");
}

}  // namespace
