#pragma once

#include <tremor/ivorbiscodec.h>

#include <ogg/ogg.h>

namespace Quill {

// Tremor's decoding objects for one stream.
struct QuillsoundState {
    ogg_sync_state sync;
    ogg_stream_state stream;
    ogg_page page;
    ogg_packet packet;
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_info info;
    vorbis_comment comment;
    int headers;  // header packets accepted (0 to 3); 4 once synthesis is set up
    bool streamStarted;
    bool infoStarted;
    ogg_int64_t rawPackets;  // raw packets taken, their numbers
};

}  // namespace Quill
