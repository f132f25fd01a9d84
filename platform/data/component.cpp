/*
 * Keeps trees of owned components and tells them of arrivals and departures. A component enters
 * its owner's list in the constructor, but its arrival is told later, by AnnounceInsert. Its
 * destructor frees the owned components, then tells those linked by FreeNotification, then the
 * owner and siblings. The notification loops run over copies of the lists, because a handler may
 * change the originals.
 */
#include "platform/data/component.h"

#include <algorithm>

#include "platform/data/field_names.h"

namespace platform {

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
  state_ |= csDestroying;
  // Owned components go first, the last created first.
  while (!components_.empty()) {
    TComponent* last = components_.back();
    delete last;  // removes itself from components_
  }
  for (TComponent* other : std::vector<TComponent*>(free_notifies_)) {
    // Unlinks the other side first, so it keeps no pointer to this object even if its Notification
    // override does not call the base.
    other->RemoveFreeNotification(this);
    other->Notification(this, opRemove);
  }
  RemoveFromOwner();
}

void TComponent::RemoveFromOwner() {
  if (!owner_) return;
  TComponent* owner = owner_;
  auto& list = owner->components_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  owner_ = nullptr;
  // An owner that is itself being destroyed has already lost its derived parts here, so the call
  // ends in TComponent::Notification.
  owner->Notification(this, opRemove);
  for (TComponent* sibling : std::vector<TComponent*>(list))
    if ((sibling->state_ & csDestroying) == 0) sibling->Notification(this, opRemove);
}

void TComponent::AnnounceInsert() {
  if (!owner_) return;
  owner_->Notification(this, opInsert);
  for (TComponent* sibling : std::vector<TComponent*>(owner_->components_))
    if (sibling != this) sibling->Notification(this, opInsert);
}

void TComponent::SetName(const std::string& name) { name_ = name; }

TComponent* TComponent::FindComponent(std::string_view name) const {
  for (TComponent* component : components_)
    if (SameName(component->name_, name)) return component;
  return nullptr;
}

void TComponent::EndLoading() {
  // The base Loaded clears csLoading; an override that does not call it would be run again by the
  // next EndLoading.
  if ((state_ & csLoading) != 0) Loaded();
}

// The link is recorded on both sides, so whichever component is freed first can remove itself from
// the other. Asking twice adds nothing.
void TComponent::FreeNotification(TComponent* component) {
  if (!component || component == this) return;
  if (std::find(free_notifies_.begin(), free_notifies_.end(), component) == free_notifies_.end())
    free_notifies_.push_back(component);
  if (std::find(component->free_notifies_.begin(), component->free_notifies_.end(), this) ==
      component->free_notifies_.end())
    component->free_notifies_.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
  free_notifies_.erase(std::remove(free_notifies_.begin(), free_notifies_.end(), component),
                       free_notifies_.end());
}

void TComponent::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove) RemoveFreeNotification(component);
}

void TComponent::SetDesigning(bool designing) {
  if (designing) state_ |= csDesigning;
  else state_ &= ~csDesigning;
}

}  // namespace platform
