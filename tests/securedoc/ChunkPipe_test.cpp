/*
 * Checks a pipeline that cuts written bytes into chunks, lets a worker transform each one and
 * hands the results to an output function in the order of writing. Each test writes its input and
 * then calls Drain. Two of them make the transform or the output throw, and expect the writer to
 * get that exception and the pipeline to stop.
 */
#include "securedoc/ChunkPipe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "rtl/Exception.h"
#include "tests/securedoc/support/TestStreams.h"
#include "tests/support/MessageOf.h"

namespace sekuvo {
namespace {

using test::MessageOf;
using test::PatternBytes;

constexpr size_t kChunk = 1000;

const uint8_t* Bytes(const std::string& text) {
  return reinterpret_cast<const uint8_t*>(text.data());
}

// Each chunk gets one byte more: its length in tens, so that order and cuts show.
void Mark(TSecureBytes& chunk) {
  // A full chunk of 1000 bytes gets the byte 100, the last one of 123 gets 12. From 2560 bytes on
  // the value would wrap.
  const auto mark = static_cast<uint8_t>(chunk.size() / 10);
  chunk.append(&mark, 1);
}

TEST(ChunkPipeline, ChunksComeBackTransformedAndInOrder) {
  const std::string input = PatternBytes(10 * kChunk + 123);
  std::string output;
  {
    TChunkPipeline pipeline(
        Mark, [&](const uint8_t* data, size_t size) { output.append(data, data + size); }, kChunk,
        3);
    // Since 777 does not divide 1000, writes run across chunk borders.
    for (size_t at = 0; at < input.size(); at += 777) {
      pipeline.Write(Bytes(input) + at, std::min<size_t>(777, input.size() - at));
    }
    pipeline.Drain();
  }
  std::string expected;
  for (size_t at = 0; at < input.size(); at += kChunk) {
    const std::string chunk = input.substr(at, kChunk);
    expected += chunk + static_cast<char>(chunk.size() / 10);
  }
  EXPECT_EQ(output, expected);
}

TEST(ChunkPipeline, AFailureOfTheTransformReachesTheWriterUnchanged) {
  std::atomic<int> transformed{0};
  TChunkPipeline pipeline(
      [&](TSecureBytes&) {
        if (++transformed == 3) throw Exception("cipher broke");
      },
      [](const uint8_t*, size_t) {}, kChunk, 2);
  const std::string input = PatternBytes(20 * kChunk);
  // The failure may surface in a Write or only in Drain, so both stand inside the lambda.
  EXPECT_EQ(MessageOf<Exception>([&] {
              for (size_t at = 0; at < input.size(); at += kChunk) {
                pipeline.Write(Bytes(input) + at, kChunk);
              }
              pipeline.Drain();
            }),
            "cipher broke");
  EXPECT_EQ(transformed, 3) << "the worker went on after its failure";
}

TEST(ChunkPipeline, AFailingOutputLeavesAPipelineThatStopsWhenDestroyed) {
  const std::string input = PatternBytes(50 * kChunk);
  std::atomic<int> transformed{0};
  {
    TChunkPipeline pipeline([&](TSecureBytes&) { ++transformed; },
                            [](const uint8_t*, size_t) { throw Exception("disk full"); }, kChunk,
                            4);
    EXPECT_EQ(MessageOf<Exception>([&] {
                for (size_t at = 0; at < input.size(); at += kChunk) {
                  pipeline.Write(Bytes(input) + at, kChunk);
                }
                pipeline.Drain();
              }),
              "disk full");
  }
  // The output fails on its first chunk; with four allowed on their way, at most five get
  // transformed.
  EXPECT_LE(transformed, 5) << "more chunks on their way than allowed";
}

}  // namespace
}  // namespace sekuvo
