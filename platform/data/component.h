#pragma once
// The component base: an object with an owner that frees it, a name, a
// loading phase and notifications of components arriving in and leaving its
// owner. Components are plain objects: an owned one is created with `new`
// and freed by its owner (the last created first); one without an owner is
// freed by whoever made it.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum TOperation { opInsert, opRemove };

// Component states.
inline constexpr unsigned csLoading = 1;
inline constexpr unsigned csDesigning = 2;
inline constexpr unsigned csDestroying = 4;

class TComponent {
 public:
  explicit TComponent(TComponent* owner = nullptr);
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  const std::string& Name() const { return name_; }
  // Renames the component; descendants that derive something from their
  // name override it and call this one.
  virtual void SetName(const std::string& name);
  unsigned ComponentState() const { return state_; }

  // The owned components, in creation order.
  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent* Components(int index) const { return components_[index]; }
  TComponent* FindComponent(std::string_view name) const;

  // Loading: while loading, property setters only record their values;
  // EndLoading ends the phase and calls Loaded, which applies them.
  void BeginLoading() { state_ |= csLoading; }
  void EndLoading();
  // Asks to hear (through Notification) when `component` is freed.
  void FreeNotification(TComponent* component);
  void RemoveFreeNotification(TComponent* component);
  // Set by a form designer on the components it shows.
  void SetDesigning(bool designing);

 protected:
  virtual void Loaded() { state_ &= ~csLoading; }
  // `component` arrived in (opInsert) or is leaving (opRemove) this
  // component's owner, or is being freed after FreeNotification.
  virtual void Notification(TComponent* component, TOperation operation);
  // Tells the owner and its other components that this component arrived;
  // called at the end of the constructor of the most derived class that
  // others look for, so that they see its type.
  void AnnounceInsert();

 private:
  void RemoveFromOwner();

  TComponent* owner_;
  std::string name_;
  unsigned state_ = 0;
  std::vector<TComponent*> components_;
  std::vector<TComponent*> free_notifies_;
};

}  // namespace platform
