#pragma once
// The process-wide services of the engine library: the expression token
// pool, the record bitmap pool, the collation map cache and the file list.
// A TEngineLibrary is an ordinary object (tests may keep two side by side);
// StartEngineLibrary makes one the running library that the engine uses.

#include "engine/foundation/exp_token.h"
#include "engine/foundation/file_list.h"
#include "engine/foundation/language_char_maps_list.h"
#include "engine/foundation/records_bitmap.h"

namespace kura {

class TEngineLibrary {
 public:
  // Creates the services in this order: token pool, bitmap pool, collation
  // map cache, file list. They are freed in the reverse order.
  TEngineLibrary();
  ~TEngineLibrary();
  TEngineLibrary(const TEngineLibrary&) = delete;
  TEngineLibrary& operator=(const TEngineLibrary&) = delete;

  TExpTokenStack& ExpTokens() { return exp_tokens_; }
  TRecordsBitmapStack& RecordsBitmaps() { return records_bitmaps_; }
  TFileList& FileList() { return file_list_; }
  TLanguageCharMapsList& LanguageCharMaps() { return language_char_maps_; }

 private:
  // Declaration order is creation order; members are destroyed in reverse.
  TExpTokenStack exp_tokens_;
  TRecordsBitmapStack records_bitmaps_;
  TLanguageCharMapsList language_char_maps_;
  TFileList file_list_;
};

// True on the Windows 9x family's first release (version 4.0, platform 1):
// the only system whose case mapping cannot write in place.
bool IsWindows95Version(double os_version, int platform_id);

// Set by StartEngineLibrary from the operating system's answers.
bool IsWindows95();

// Creates the running engine library; does nothing when one is running.
void StartEngineLibrary();
// Frees the running engine library; does nothing when none is running.
void StopEngineLibrary();
// The running engine library, or nullptr.
TEngineLibrary* RunningEngineLibrary();

}  // namespace kura
