/*
 * Keeps one file under two forms, a UTF-8 full path and a location in m_spec, and lets each setter
 * renew both. A given path is stored as it came and then handed to m_spec, while a given location
 * or a new name goes into m_spec first and the path is read back from it. The name getters ask
 * m_spec alone.
 */
#include "VKRLib_FileSpecify.h"

#include <string>

VKRLib_FileSpecify::VKRLib_FileSpecify() = default;

VKRLib_FileSpecify::VKRLib_FileSpecify(const char* utf8Path) {
  SetFullPathName(utf8Path);
}

VKRLib_FileSpecify::VKRLib_FileSpecify(const char* utf8Path, PathOnly) : m_fullPath(utf8Path) {}

VKRLib_FileSpecify::VKRLib_FileSpecify(const VKRLib_MacFileSpec& spec) {
  SetMacFileSpec(spec);
}

VKRLib_FileSpecify::VKRLib_FileSpecify(const VKRLib_FileSpecify& other)
    : m_fullPath(other.m_fullPath), m_spec(other.m_spec) {}

VKRLib_FileSpecify& VKRLib_FileSpecify::operator=(const VKRLib_FileSpecify& other) {
  m_fullPath = other.m_fullPath;
  m_spec = other.m_spec;
  return *this;
}

VKRLib_FileSpecify::~VKRLib_FileSpecify() = default;

void VKRLib_FileSpecify::SetFullPathName(const char* utf8Path) {
  m_fullPath = utf8Path;
  m_spec.InitializeWithUTF8String(utf8Path);
}

void VKRLib_FileSpecify::SetMacFileSpec(const VKRLib_MacFileSpec& spec) {
  m_spec = spec;
  m_fullPath = m_spec.GetFullPathUTF8String().c_str();
}

void VKRLib_FileSpecify::SetName(const char* utf8Name) {
  m_spec.SetFileNameUTF8String(utf8Name);
  // The path is rebuilt from m_spec, so a location must be set first; an object made with PathOnly
  // has none.
  m_fullPath = m_spec.GetFullPathUTF8String().c_str();
}

VKRLib_String VKRLib_FileSpecify::GetName() const {
  return VKRLib_String(m_spec.GetFileNameUTF8String().c_str());
}

VKRLib_String VKRLib_FileSpecify::GetNameWithoutExtension() const {
  return VKRLib_String(m_spec.GetFileNameWithoutExtensionUTF8String().c_str());
}

VKRLib_String VKRLib_FileSpecify::GetExtension() const {
  const std::string name = m_spec.GetFileNameUTF8String();
  const std::size_t dot = VKRLib_MacFileSpec::FindExtensionDot(name);
  return VKRLib_String(dot == std::string::npos ? "" : name.c_str() + dot);
}
