/*
 * Keeps each section as an optional mutex that is empty until InitCriticalSection and again after
 * DoneCriticalSection, so entering and leaving are valid only between those two calls.
 */
#include "engine/foundation/critical_section.h"

namespace kura {

TCriticalSection* NewCriticalSection() { return new TCriticalSection(); }

void InitCriticalSection(TCriticalSection* section) { section->Mutex.emplace(); }

void EnterCritical(TCriticalSection* section) { section->Mutex->lock(); }

void LeaveCritical(TCriticalSection* section) { section->Mutex->unlock(); }

void DoneCriticalSection(TCriticalSection* section) { section->Mutex.reset(); }

void FreeCriticalSection(TCriticalSection*& section) {
  delete section;
  section = nullptr;
}

}  // namespace kura
