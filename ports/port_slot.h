// Where one of the engine's outgoing interfaces is plugged in. The program
// installs the window side, tests install fakes; with nothing installed the
// null implementation answers, so the engine never needs to ask.
#pragma once

template <class Port>
class PortSlot {
 public:
  explicit constexpr PortSlot(Port& fallback) : fallback_(fallback) {}
  void install(Port* port) { installed_ = port; }
  Port& get() const { return installed_ ? *installed_ : fallback_; }
  Port* installed() const { return installed_; }

 private:
  Port& fallback_;
  Port* installed_ = nullptr;
};
