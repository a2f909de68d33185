// The host object KR as a page sees it.
#include <gtest/gtest.h>

#include "js/kept.h"
#include "js/page_host.h"
#include "js/test_page.h"

namespace {

using test_page::on_page_thread;

// Runs `script` in the page: the JSON text of its value (undefined as null), or the thrown message.
std::string run(js::PageHost& host, const std::string& script) {
  // The script is pasted in as the right side of an assignment, so it must be one expression; a
  // loop or several statements have to come wrapped in a function that is called. As undefined and
  // null both come back as null, a test that must tell them apart asks for typeof.
  auto answer = host.ask("(function () { try { var r = " + script +
                         "; return r === undefined ? null : r; } catch (e) { return 'threw: ' + e.message; } })()");
  // "error: " marks an ask that failed as a whole, "threw: " an exception the script raised and
  // the wrapper caught, so a test can't mistake one for the other.
  return answer ? *answer : "error: " + answer.error();
}

TEST(KR, MembersInOrderWithTheirLengthsAndValues) {
  on_page_thread([] {
    js::HostSettings settings = test_page::html_settings("<p></p>", "kova");
    settings.hash = "gl";
    settings.gpu = "Lavapipe";
    settings.cores = 6;
    auto host = js::PageHost::open(settings);
    ASSERT_TRUE(host) << host.error();
    // Object.keys lists string keys in the order they were added, so a member added, dropped or
    // moved in KR changes this text.
    EXPECT_EQ(host->ask("Object.keys(KR).join()"),
              "\"now,log,kept,keep,screen,pads,padId,padShakes,padTriggers,padRumble,read,gpu,gpuVendor,cores,"
              "platform,hash,page\"");
    EXPECT_EQ(host->ask("[KR.now.length, KR.log.length, KR.kept.length, KR.keep.length, KR.screen.length,"
                        " KR.pads.length, KR.padId.length, KR.padShakes.length, KR.padTriggers.length,"
                        " KR.padRumble.length, KR.read.length].join()"),
              "\"0,2,1,2,0,0,1,1,1,6,1\"");
    EXPECT_EQ(host->ask("[KR.gpu, KR.gpuVendor, KR.cores, KR.platform, KR.hash, KR.page]"),
              "[\"Lavapipe\",\"Kestrune\",6,\"linux x86_64\",\"gl\",\"kova\"]");
    EXPECT_EQ(host->ask("KR.screen()"), "[1280,720,1]");
    // Without an audio rate in the settings the sound members are missing altogether, so each
    // typeof gives "undefined" and the two texts run together.
    EXPECT_EQ(host->ask("typeof KR.audio + typeof KR.audioRate"), "\"undefinedundefined\"");
    // The size is read from the host's state at each call, not fixed at open: a change made here
    // shows in the page at once, fractions included.
    host->state().screen = {640, 360.5, 2};
    EXPECT_EQ(host->ask("KR.screen()"), "[640,360.5,2]");
    // Members are ordinary writable properties.
    EXPECT_EQ(host->ask("(KR.page = 'x', KR.page)"), "\"x\"");
  });
}

TEST(KR, SoundMembersOnlyWithARate) {
  on_page_thread([] {
    js::HostSettings settings = test_page::html_settings("<p></p>");
    settings.audio_rate = 48000;
    auto host = js::PageHost::open(settings);
    ASSERT_TRUE(host) << host.error();
    // Ten members, from now to padRumble, come first, so the four sound members take places 10 to
    // 13 and push read to 14.
    EXPECT_EQ(host->ask("Object.keys(KR).slice(10, 15).join()"), "\"audio,audioBuffer,audioTime,audioRate,read\"");
    EXPECT_EQ(host->ask("[KR.audio.length, KR.audioBuffer.length, KR.audioTime.length, KR.audioRate]"), "[7,2,0,48000]");
    EXPECT_EQ(run(*host, "KR.audio(8, 5, 0, 0, 0, 0)"), "\"threw: expected 7 arguments, got 6\"");
    // 2 ** 32 is one more than an unsigned 32-bit number can hold; it is refused with an exception
    // instead of wrapping round to 0.
    EXPECT_EQ(run(*host, "KR.audio(2 ** 32, 0, 0, 0, 0, 0, 0)"), "\"threw: number 4294967296 is too large\"");
    EXPECT_EQ(run(*host, "KR.audioBuffer(3, [1, 2])"), "\"threw: expected a Float32Array, got array\"");
    EXPECT_EQ(run(*host, "KR.audio(8, 5, 0, 0, 0, 0, 0.5)"), "null");
    EXPECT_EQ(run(*host, "KR.audioBuffer(3, new Float32Array(0))"), "null");
    // The id 4.7 is cut to 4. The subarray starts one element into its buffer and is two long, so
    // just -1 and 2 may arrive: the view's own offset and length count, not those of the buffer
    // under it. The 2 also shows that samples beyond 1 aren't clamped here.
    EXPECT_EQ(run(*host, "KR.audioBuffer(4.7, new Float32Array([0.25, -1, 2, 3]).subarray(1, 3))"), "null");
    host->state().audio_time = 2.5;
    EXPECT_EQ(host->ask("KR.audioTime()"), "2.5");
    const auto& sound = host->state().sound;
    // Only the three calls that returned are queued, in call order; the three that threw left
    // nothing behind. An empty buffer is still an entry.
    ASSERT_EQ(sound.size(), 3u);
    const auto& op = std::get<audio::SoundOperation>(sound[0]);
    EXPECT_EQ(op.op, 8u);
    EXPECT_EQ(op.a, 5);
    EXPECT_EQ(op.f, 0.5);
    EXPECT_EQ(std::get<audio::SoundBuffer>(sound[1]).id, 3u);
    EXPECT_TRUE(std::get<audio::SoundBuffer>(sound[1]).samples.empty());
    EXPECT_EQ(std::get<audio::SoundBuffer>(sound[2]).id, 4u);
    EXPECT_EQ(std::get<audio::SoundBuffer>(sound[2]).samples, (std::vector<float>{-1, 2}));
  });
}

TEST(KR, KeptValuesFromThePage) {
  on_page_thread([] {
    auto host = js::PageHost::open(test_page::html_settings("<p></p>"));
    ASSERT_TRUE(host) << host.error();
    EXPECT_FALSE(host->state().kept_changed);
    EXPECT_EQ(run(*host, "KR.kept('a')"), "null");
    // run gives null for undefined too, so typeof is what shows that a missing key reads as
    // undefined here, unlike localStorage.getItem, which gives null.
    EXPECT_EQ(run(*host, "typeof KR.kept('a')"), "\"undefined\"");
    EXPECT_EQ(run(*host, "(KR.keep('a', 'one'), KR.kept('a'))"), "\"one\"");
    // KR.keep takes strings and doesn't convert: the number is refused and the next line still
    // finds the old value. localStorage.setItem below turns its 5 into "5".
    EXPECT_EQ(run(*host, "KR.keep('a', 5)"), "\"threw: expected a string, got number\"");
    EXPECT_EQ(run(*host, "KR.kept('a')"), "\"one\"");
    EXPECT_EQ(run(*host, "KR.keep(1, 'x')"), "\"threw: expected a string, got number\"");
    // Null as the value removes the key, which is why only "n" is left in the state further down.
    EXPECT_EQ(run(*host, "(KR.keep('a', null), typeof KR.kept('a'))"), "\"undefined\"");
    EXPECT_EQ(run(*host, "(localStorage.setItem('n', 5), localStorage.getItem('n'))"), "\"5\"");
    EXPECT_EQ(run(*host, "localStorage.getItem('never')"), "null");
    EXPECT_TRUE(host->state().kept_changed);
    EXPECT_EQ(host->state().kept, (js::KeptValues{{"n", "5"}}));
    // Cleared by hand so that the next call alone can set it. Removing a key that was never there
    // still counts as a change.
    host->state().kept_changed = false;
    EXPECT_EQ(run(*host, "KR.keep('never-kept', undefined)"), "true");
    EXPECT_TRUE(host->state().kept_changed);
  });
}

TEST(KR, ControllerPlacesAndRumble) {
  on_page_thread([] {
    auto host = js::PageHost::open(test_page::html_settings("<p></p>"));
    ASSERT_TRUE(host) << host.error();
    auto& pads = host->state().pads;
    // Place 0 is left without a controller, to show what a free place gives in each call below.
    pads.resize(3);
    pads[1] = {.which = 4,
               .pad = devices::PadState{.name = "Pad Two", .buttons = {}, .axes = {0.5, -1, 0, 0}, .standard = true,
                                        .shakes = true, .triggers = false}};
    pads[1].pad->buttons[16] = 1;
    pads[2] = {.which = 5,
               .pad = devices::PadState{.name = "Pad Three", .buttons = {}, .axes = {}, .standard = false,
                                        .shakes = true, .triggers = true}};
    // Each place takes 23 numbers: its which, a flag, 17 buttons and 4 axes. Three places make 69,
    // and place 1 fills 23 to 45, with button 16 just before the axes.
    EXPECT_EQ(run(*host, "KR.pads().length"), "69");
    EXPECT_EQ(run(*host, "KR.pads().slice(0, 23).every(n => n === 0)"), "true");
    EXPECT_EQ(run(*host, "KR.pads().slice(23, 46).join()"),
              "\"4,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1,0.5,-1,0,0\"");
    // An index with a fraction is cut (1.9 is place 1), and one past the last place gives null
    // like a free place; only a negative one throws.
    EXPECT_EQ(run(*host, "[KR.padId(0), KR.padId(1.9), KR.padId(3)]"), "[null,\"Pad Two\",null]");
    EXPECT_EQ(run(*host, "KR.padId(-1)"), "\"threw: index -1 is below 0\"");
    EXPECT_EQ(run(*host, "KR.padId('1')"), "\"threw: expected a number, got string\"");
    EXPECT_EQ(run(*host, "[KR.padShakes(0), KR.padShakes(1), KR.padTriggers(1), KR.padTriggers(2), KR.padShakes(9)]"),
              "[false,true,false,true,false]");

    EXPECT_EQ(run(*host, "KR.padRumble(1, 0.5, 0.25, 9000, 1, 1)"), "null");
    EXPECT_EQ(run(*host, "KR.padRumble(2, 1, 1, 100, 0.5, 0.75)"), "null");
    EXPECT_EQ(run(*host, "KR.padRumble(0, 1, 1, 100, 1, 1)"), "null");  // a free place: dropped
    ASSERT_EQ(host->state().rumble.size(), 2u);
    const shake::RumbleRequest& first = host->state().rumble[0];
    EXPECT_EQ(first.slot, 1u);
    EXPECT_EQ(first.strong, 0.5);
    EXPECT_EQ(first.weak, 0.25);
    EXPECT_EQ(first.duration, 9000);  // limits apply where the rumble is carried out
    // The call asked for 1 on both triggers, but this pad has triggers = false, so they are zeroed
    // while strong and weak go through.
    EXPECT_EQ(first.left, 0);         // no trigger motors
    EXPECT_EQ(first.right, 0);
    EXPECT_EQ(host->state().rumble[1].left, 0.5);
    EXPECT_EQ(host->state().rumble[1].right, 0.75);
    // Two requests are already waiting, so 300 more would make 302; the queue stops at 256 and the
    // calls beyond it don't throw.
    EXPECT_EQ(run(*host, "(function () { for (var i = 0; i < 300; i++) KR.padRumble(1, 1, 1, 1, 0, 0); })()"), "null");
    EXPECT_EQ(host->state().rumble.size(), 256u);
  });
}

TEST(KR, ConsoleThroughKRLog) {
  on_page_thread([] {
    auto host = js::PageHost::open(test_page::html_settings("<p></p>"));
    ASSERT_TRUE(host) << host.error();
    EXPECT_EQ(run(*host, "KR.log('warn')"), "\"threw: expected 2 arguments, got 1\"");
    EXPECT_EQ(run(*host, "KR.log('warn', {})"), "\"threw: expected a string, got object\"");
    EXPECT_EQ(run(*host, "KR.log('anything', 'said')"), "null");
    // The two refused calls logged nothing. The kind is passed on as given, not checked against a
    // list.
    ASSERT_EQ(host->state().log.size(), 1u);
    EXPECT_EQ(host->state().log[0].kind, "anything");
  });
}

}  // namespace
