// Owners of the session bus objects of sd-bus that the portal calls use: each releases its
// object when it goes out of scope. An object belongs to the thread that made it.
#pragma once

#include <systemd/sd-bus.h>

namespace sekuvo::desktop {

struct Bus {
  sd_bus* bus = nullptr;
  Bus() = default;
  Bus(const Bus&) = delete;
  Bus& operator=(const Bus&) = delete;
  ~Bus() { sd_bus_flush_close_unref(bus); }
};

struct BusMessage {
  sd_bus_message* message = nullptr;
  BusMessage() = default;
  BusMessage(const BusMessage&) = delete;
  BusMessage& operator=(const BusMessage&) = delete;
  ~BusMessage() { sd_bus_message_unref(message); }
};

struct BusError {
  sd_bus_error error{};  // SD_BUS_ERROR_NULL
  BusError() = default;
  BusError(const BusError&) = delete;
  BusError& operator=(const BusError&) = delete;
  ~BusError() { sd_bus_error_free(&error); }
};

}  // namespace sekuvo::desktop
