/*
 * Pumps the event queue and takes a snapshot of the quit, close, expose and key press events in it
 * by peeking alone.
 */
#include "bin/heard_while_waiting.h"

#include <array>

#include "bin/close_signals.h"

namespace kestrune {
namespace {

// With no buffer the peek only counts; its -1 on failure reads as not queued.
bool queued(SDL_EventType type) { return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, type, type) > 0; }

}  // namespace

HeardWhileWaiting hear_while_waiting() {
  window_answers();
  SDL_PumpEvents();
  HeardWhileWaiting heard{.quit = queued(SDL_EVENT_QUIT),
                          .close = queued(SDL_EVENT_WINDOW_CLOSE_REQUESTED),
                          .exposed = queued(SDL_EVENT_WINDOW_EXPOSED),
                          .key_downs = {}};
  // The first 64 key presses at most are reported.
  std::array<SDL_Event, 64> events{};
  const int count = SDL_PeepEvents(events.data(), static_cast<int>(events.size()), SDL_PEEKEVENT, SDL_EVENT_KEY_DOWN,
                                   SDL_EVENT_KEY_DOWN);
  for (int i = 0; i < count; ++i) heard.key_downs.push_back(events[static_cast<size_t>(i)].key);
  return heard;
}

}  // namespace kestrune
