// A file named both by its UTF-8 full path and by its location; the storage file opens
// it by the full path, which stays as given even when no location could be made (a file
// not created yet).
#pragma once

#include "VKRLib_MacFileSpec.h"
#include "VKRLib_String.h"

class VKRLib_FileSpecify {
public:
  struct PathOnly {};
  VKRLib_FileSpecify();
  explicit VKRLib_FileSpecify(const char* utf8Path);
  // Only the full path, without resolving a location: all a storage file needs to open the
  // file, and it spares the reader the look-ups of the path and its folder.
  VKRLib_FileSpecify(const char* utf8Path, PathOnly);
  explicit VKRLib_FileSpecify(const VKRLib_MacFileSpec& spec);
  VKRLib_FileSpecify(const VKRLib_FileSpecify& other);
  VKRLib_FileSpecify& operator=(const VKRLib_FileSpecify& other);
  virtual ~VKRLib_FileSpecify();

  void SetFullPathName(const char* utf8Path);
  void SetMacFileSpec(const VKRLib_MacFileSpec& spec);
  void SetName(const char* utf8Name);

  VKRLib_String GetName() const;
  VKRLib_String GetNameWithoutExtension() const;
  // From the last "." (included) to the end; empty without an extension.
  VKRLib_String GetExtension() const;

  const VKRLib_String& GetFullPathName() const { return m_fullPath; }
  const VKRLib_MacFileSpec& GetMacFileSpec() const { return m_spec; }

private:
  VKRLib_String m_fullPath;
  VKRLib_MacFileSpec m_spec;
};

class VKRLib_FileSpecify4html : public VKRLib_FileSpecify {
public:
  using VKRLib_FileSpecify::VKRLib_FileSpecify;
};
