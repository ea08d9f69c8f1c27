/*
 * Holds the fixed table that ties each codec type number to its library file, its expected version
 * and the names of the functions to bind, and answers lookups by that number. Even types encode
 * and odd ones decode, and the two directions of a codec sit next to each other, sometimes sharing
 * one library. The version and error-name lookups go through the same search as the full record,
 * so a new row serves them all; only the G.711 error names are kept apart. The data is constant
 * and nothing is set up at run time, so the functions can be called in any order.
 */
#include "codecs/soundkit/CodecSpec.h"

#include <iterator>

namespace Soundkit {

namespace {

using U = HandleUse;

// Pairs a role with the exported name that fills it. The role travels with the name because rows
// differ in what they have: types 6 and 7 have no flush and type 53 no setup, so the position in a
// row does not tell the role. The macro is undefined again right after the table.
#define EP(role, name) EntryPoint{role, name}

// The number after the entry list must equal the entries written. The array has kRoleCount slots,
// and those left over are zeroed, which reads as role kVersion with a null name; a count too high
// would expose them, one too low would hide the last functions. The two HandleUse values, flush
// and then release, must match how the library's functions take the handle, and None belongs where
// there is nothing to call: type 6 lists five entries without kFlush and has None for flush. The
// library writes its names in its own way, so they must be copied exactly, including case.
const CodecSpec kSpecs[] = {
    {0, "g711codec", "dllqorg711codec.dll", "713146", {EP(kVersion, "g711_GetVersion"), EP(kCode, "g711a_Encode")}, 2, U::None, U::None},
    {1, "g711codec", "dllqorg711codec.dll", "713146", {EP(kVersion, "g711_GetVersion"), EP(kCode, "g711a_Decode")}, 2, U::None, U::None},
    {2, "g711codec", "dllqorg711codec.dll", "713146", {EP(kVersion, "g711_GetVersion"), EP(kCode, "g711u_Encode")}, 2, U::None, U::None},
    {3, "g711codec", "dllqorg711codec.dll", "713146", {EP(kVersion, "g711_GetVersion"), EP(kCode, "g711u_Decode")}, 2, U::None, U::None},
    {4, "adpcmcodec", "dllqoradpcmcodec.dll", "696739",
     {EP(kVersion, "adpcm_GetVersion"), EP(kInit, "IMA_Init"), EP(kSetup, "IMA_Reset"), EP(kCode, "IMA_Encode"),
      EP(kFlush, "IMA_Flush"), EP(kRelease, "IMA_Cleanup")}, 6, U::Value, U::Value},
    {5, "adpcmcodec", "dllqoradpcmcodec.dll", "696739",
     {EP(kVersion, "adpcm_GetVersion"), EP(kInit, "IMA_Init"), EP(kSetup, "IMA_Reset"), EP(kCode, "IMA_Decode"),
      EP(kFlush, "IMA_Flush"), EP(kRelease, "IMA_Cleanup")}, 6, U::Value, U::Value},
    {6, "g726enc", "dllqorg726enc.dll", "484989",
     {EP(kVersion, "g726_enc_GetVersion"), EP(kInit, "g726_enc_init"), EP(kSetup, "g726_enc_setFormat"),
      EP(kCode, "g726_enc"), EP(kRelease, "g726_enc_deInit")}, 5, U::None, U::Address},
    {7, "g726dec", "dllqorg726dec.dll", "485021",
     {EP(kVersion, "g726_dec_GetVersion"), EP(kInit, "g726_dec_init"), EP(kSetup, "g726_dec_setFormat"),
      EP(kCode, "g726_dec"), EP(kRelease, "g726_dec_deInit")}, 5, U::None, U::Address},
    {20, "g728enc", "dllqorg728enc.dll", "694332",
     {EP(kVersion, "g728_enc_GetVersion"), EP(kInit, "g728_enc_init"), EP(kSetup, "G728_Enc_SetFormat"),
      EP(kCode, "g728_enc"), EP(kFlush, "g728_enc_flush"), EP(kRelease, "g728_enc_deInit")}, 6, U::Address, U::Address},
    {21, "g728dec", "dllqorg728dec.dll", "727961",
     {EP(kVersion, "g728_dec_GetVersion"), EP(kInit, "g728_dec_init"), EP(kSetup, "G728_Dec_SetFormat"),
      EP(kCode, "g728_dec"), EP(kFlush, "g728_dec_flush"), EP(kRelease, "g728_dec_deInit")}, 6, U::Address, U::Address},
    {22, "g729enc", "dllqorg729enc.dll", "700794",
     {EP(kVersion, "g729ab_enc_GetVersion"), EP(kInit, "g729ab_enc_init"), EP(kSetup, "g729ab_enc_setFormat"),
      EP(kCode, "g729ab_enc"), EP(kFlush, "g729ab_enc_flush"), EP(kRelease, "g729ab_enc_deInit")}, 6, U::Address, U::Address},
    {23, "g729dec", "dllqorg729dec.dll", "728506",
     {EP(kVersion, "g729_dec_GetVersion"), EP(kInit, "g729ab_dec_init"), EP(kSetup, "g729ab_dec_reset"),
      EP(kCode, "g729ab_dec"), EP(kFlush, "g729ab_dec_flush"), EP(kRelease, "g729ab_dec_deInit")}, 6, U::Address, U::Address},
    {24, "g723enc", "dllqorg7231enc.dll", "694223",
     {EP(kVersion, "g723Enc_GetVersion"), EP(kInit, "g723enc_init"), EP(kSetup, "g723enc_setMode"),
      EP(kCode, "g723enc"), EP(kFlush, "g723enc_flush"), EP(kRelease, "g723enc_deInit")}, 6, U::Address, U::Address},
    {25, "g723dec", "dllqorg7231dec.dll", "712252",
     {EP(kVersion, "g723Dec_GetVersion"), EP(kInit, "g723dec_init"), EP(kSetup, "g723dec_reset"),
      EP(kCode, "g723dec"), EP(kFlush, "g723dec_flush"), EP(kRelease, "g723dec_deInit")}, 6, U::Address, U::Address},
    {26, "g722enc", "dllqorg722enc.dll", "713149",
     {EP(kVersion, "g722Enc_GetVersion"), EP(kInit, "G722_Enc_Init"), EP(kSetup, "G722_Enc_SetFormat"),
      EP(kCode, "G722_Encode"), EP(kFlush, "G722_Ens_Flush"), EP(kRelease, "G722_Enc_DeInit")}, 6, U::Address, U::Address},
    {27, "g722dec", "dllqorg722dec.dll", "713300",
     {EP(kVersion, "G722_Dec_GetVersion"), EP(kInit, "G722_Dec_Init"), EP(kSetup, "G722_Dec_SetFormat"),
      EP(kCode, "G722_Decode"), EP(kFlush, "G722_Dec_Flush"), EP(kRelease, "G722_Dec_DeInit")}, 6, U::Address, U::Address},
    {28, "g7221enc", "dllqorg7221enc.dll", "693333",
     {EP(kVersion, "g7221_Enc_GetVersion"), EP(kInit, "G7221_Enc_Init"), EP(kSetup, "G7221_Enc_SetFormat"),
      EP(kCode, "G7221_Encode"), EP(kFlush, "G7221_Enc_Flush"), EP(kRelease, "G7221_Enc_DeInit")}, 6, U::Value, U::Value},
    {29, "g7221dec", "dllqorg7221dec.dll", "693345",
     {EP(kVersion, "g7221_Dec_GetVersion"), EP(kInit, "G7221_Dec_Init"), EP(kSetup, "G7221_Dec_SetFormat"),
      EP(kCode, "G7221_Decode"), EP(kFlush, "G7221_Dec_Flush"), EP(kRelease, "G7221_Dec_DeInit")}, 6, U::Value, U::Value},
    {30, "g719enc", "dllqorg719enc.dll", "728510",
     {EP(kVersion, "g719_enc_GetVersion"), EP(kInit, "g719_enc_init"), EP(kSetup, "g719_enc_setFormat"),
      EP(kCode, "g719_enc"), EP(kFlush, "g719_enc_flush"), EP(kRelease, "g719_enc_deInit")}, 6, U::Address, U::Address},
    {31, "g719dec", "dllqorg719dec.dll", "728511",
     {EP(kVersion, "g719_dec_GetVersion"), EP(kInit, "g719_dec_init"), EP(kSetup, "g719_dec_setFormat"),
      EP(kCode, "g719_dec"), EP(kFlush, "g719_dec_flush"), EP(kRelease, "g719_dec_deInit")}, 6, U::Address, U::Address},
    {50, "amrenc", "dllqoramrenc.dll", "713420",
     {EP(kVersion, "amr_Enc_GetVersion"), EP(kInit, "amr_Enc_Init"), EP(kSetup, "amr_Enc_SetFormat"),
      EP(kCode, "amr_Enc_Encode"), EP(kFlush, "amr_Enc_Flush"), EP(kRelease, "amr_Enc_DeInit")}, 6, U::Address, U::Address},
    {51, "amrdec", "dllqoramrdec.dll", "724964",
     {EP(kVersion, "amr_Dec_GetVersion"), EP(kInit, "amr_dec_open"), EP(kSetup, "amr_dec_reset"),
      EP(kCode, "amr_dec_write"), EP(kFlush, "amr_dec_flush"), EP(kRelease, "amr_dec_close")}, 6, U::Value, U::Value},
    {52, "g7222enc", "dllqorg222enc.dll", "713270",
     {EP(kVersion, "G7222_Enc_GetVersion"), EP(kInit, "G7222_Enc_Init"), EP(kSetup, "G7222_Enc_SetFormat"),
      EP(kCode, "G7222_Enc"), EP(kFlush, "G7222_Enc_Flush"), EP(kRelease, "G7222_Enc_DeInit")}, 6, U::Address, U::Address},
    {53, "g7222dec", "dllqorg222dec.dll", "713271",
     {EP(kVersion, "G7222_Dec_GetVersion"), EP(kInit, "G7222_Dec_Init"), EP(kCode, "G7222_Dec"),
      EP(kFlush, "G7222_Dec_Flush"), EP(kRelease, "G7222_Dec_DeInit")}, 5, U::Address, U::Address},
    {56, "speexcodec", "dllqorspeexcodec.dll", "698214",
     {EP(kVersion, "SPEEX_CODEC_GetVersion"), EP(kInit, "SPEEX_Enc_Init"), EP(kSetup, "SPEEX_Enc_SetFormat"),
      EP(kCode, "SPEEX_Enc_Encode"), EP(kFlush, "SPEEX_Enc_Flush"), EP(kRelease, "SPEEX_Enc_DeInit")}, 6, U::Address, U::Address},
    {57, "speexcodec", "dllqorspeexcodec.dll", "698214",
     {EP(kVersion, "SPEEX_CODEC_GetVersion"), EP(kInit, "SPEEX_Dec_Init"), EP(kSetup, "SPEEX_Dec_SetFormat"),
      EP(kCode, "SPEEX_Dec_Decode"), EP(kFlush, "SPEEX_Dec_Flush"), EP(kRelease, "SPEEX_Dec_DeInit"),
      EP(kGetSize, "SPEEX_Dec_GetSize"), EP(kFrame, "SPEEX_Dec_Decode_Frame")}, 8, U::Address, U::Address},
    {58, "fdkaacenc", "dllqorfdkaacenc.dll", "713400",
     {EP(kVersion, "FDK_AACEnc_GetVersion"), EP(kInit, "FDK_AAC_Enc_Init"), EP(kSetup, "FDK_AAC_Enc_SetFormat"),
      EP(kCode, "FDK_AAC_Enc_Encode"), EP(kFlush, "FDK_AAC_Enc_Flush"), EP(kRelease, "FDK_AAC_Enc_DeInit")}, 6, U::Value, U::Value},
    {59, "fdkaacdec", "dllqorfdkaacdec.dll", "713399",
     {EP(kVersion, "FDK_AACDec_GetVersion"), EP(kInit, "FDK_AAC_DEC_Init"), EP(kSetup, "FDK_AAC_DEC_Reset"),
      EP(kCode, "FDK_AAC_DEC_Decode"), EP(kFlush, "FDK_AAC_DEC_Flush"), EP(kRelease, "FDK_AAC_DEC_Cleanup"),
      EP(kGetSize, "FDK_AAC_DEC_GetSize"), EP(kFrame, "FDK_AAC_DEC_Decode_Frame")}, 8, U::Address, U::Address},
    {60, "mp2enc", "dllqormp2enc.dll", "694430",
     {EP(kVersion, "MP2L2_enc_GetVersion"), EP(kInit, "MP2L2_enc_init"), EP(kSetup, "MP2L2_enc_setFormat"),
      EP(kCode, "MP2L2_enc"), EP(kFlush, "MP2L2_enc_flush"), EP(kRelease, "MP2L2_enc_deInit")}, 6, U::Value, U::Value},
    {61, "mp2dec", "dllqormp2dec.dll", "726362",
     {EP(kVersion, "MP2L2_dec_GetVersion"), EP(kInit, "MP2L2_dec_init"), EP(kSetup, "MP2L2_dec_reset"),
      EP(kCode, "MP2L2_dec"), EP(kFlush, "MP2L2_dec_flush"), EP(kRelease, "MP2L2_dec_deInit"),
      EP(kGetSize, "MP2L2_dec_GetSize"), EP(kFrame, "MP2L2_dec_Frame")}, 8, U::Value, U::Value},
    {62, "mp3enc", "dllqormp3enc.dll", "691266",
     {EP(kVersion, "mp3Enc_GetVersion"), EP(kInit, "MP3_enc_init"), EP(kSetup, "MP3_enc_setFormat"),
      EP(kCode, "MP3_enc"), EP(kFlush, "MP3_enc_flush"), EP(kRelease, "MP3_enc_deInit")}, 6, U::Value, U::Value},
    {63, "mp3dec", "dllqormp3dec.dll", "726385",
     {EP(kVersion, "mp3Dec_GetVersion"), EP(kInit, "MP3_dec_init"), EP(kSetup, "MP3_dec_reset"),
      EP(kCode, "MP3_dec"), EP(kFlush, "MP3_dec_flush"), EP(kRelease, "MP3_dec_deInit"),
      EP(kGetSize, "MP3_dec_GetSize"), EP(kFrame, "MP3_dec_Frame")}, 8, U::Value, U::Value},
    {64, "faacenc", "dllqorfaacenc.dll", "713400",
     {EP(kVersion, "AACEnc_GetVersion"), EP(kInit, "AAC_Enc_Init"), EP(kSetup, "AAC_Enc_SetFormat"),
      EP(kCode, "AAC_Enc_Encode"), EP(kFlush, "AAC_Enc_Flush"), EP(kRelease, "AAC_Enc_DeInit")}, 6, U::Value, U::Value},
    {65, "faacdec", "dllqorfaacdec.dll", "713399",
     {EP(kVersion, "AACDec_GetVersion"), EP(kInit, "AAC_DEC_Init"), EP(kSetup, "AAC_DEC_Reset"),
      EP(kCode, "AAC_DEC_Decode"), EP(kFlush, "AAC_DEC_Flush"), EP(kRelease, "AAC_DEC_Cleanup"),
      EP(kGetSize, "AAC_DEC_GetSize"), EP(kFrame, "AAC_DEC_Decode_Frame")}, 8, U::Address, U::Address},
    {66, "vorbisenc", "dllqorvorbisenc.dll", "728513",
     {EP(kVersion, "vorbis_enc_GetVersion"), EP(kInit, "vorbis_enc_init"), EP(kSetup, "vorbis_enc_setFormat"),
      EP(kCode, "vorbis_enc"), EP(kFlush, "vorbis_enc_flush"), EP(kRelease, "vorbis_enc_deInit")}, 6, U::Value, U::Value},
    {67, "vorbisdec", "Quillsound.dll", "705975",
     {EP(kVersion, "Quillsound_GetVersion"), EP(kInit, "Quillsound_init"), EP(kSetup, "Quillsound_Reset"),
      EP(kCode, "Quillsound"), EP(kFlush, "Quillsound_flush"), EP(kRelease, "Quillsound_deInit"),
      EP(kGetSize, "Quillsound_GetSize"), EP(kFrame, "Quillsound_Frame")}, 8, U::Value, U::Value},
    {68, "opuscodec", "dllqoropuscodec.dll", "728514",
     {EP(kVersion, "OPUS_CODEC_GetVersion"), EP(kInit, "OPUS_Enc_Init"), EP(kSetup, "OPUS_Enc_SetFormat"),
      EP(kCode, "OPUS_Enc_Encode"), EP(kFlush, "OPUS_Enc_Flush"), EP(kRelease, "OPUS_Enc_DeInit")}, 6, U::Address, U::Address},
    {69, "opuscodec", "dllqoropuscodec.dll", "728514",
     {EP(kVersion, "OPUS_CODEC_GetVersion"), EP(kInit, "OPUS_Dec_Init"), EP(kSetup, "OPUS_Dec_SetFormat"),
      EP(kCode, "OPUS_Dec_Decode"), EP(kFlush, "OPUS_Dec_Flush"), EP(kRelease, "OPUS_Dec_DeInit"),
      EP(kGetSize, "OPUS_Dec_GetSize"), EP(kFrame, "OPUS_Dec_Decode_Frame")}, 8, U::Address, U::Address},
};

#undef EP

}  // namespace

// Searches the rows from the top and returns the first match; each type has one row, so their
// order has no effect on the result. The pointer leads into the constant table: it stays valid for
// the whole run and the caller must not free it.
const CodecSpec* FindCodecSpec(int32_t type) {
    for (const CodecSpec& spec : kSpecs) {
        if (spec.type == type) {
            return &spec;
        }
    }
    // The numbers have gaps, for example 8 to 19 and 32 to 49, so a number between two known types
    // can still end here. Callers have to test for null before they read a field.
    return nullptr;
}

// The answer is never null, so it can be compared or printed without a test. Type 0 gives
// "713146"; type 8, which has no row, gives "0". Types that share a library carry the same version
// in their rows, so a new library build means changing each of them: four rows for G.711, two for
// a codec like type 68 and 69.
const char* ExpectedVersion(int32_t type) {
    const CodecSpec* spec = FindCodecSpec(type);
    return spec == nullptr ? "0" : spec->expectedVersion;
}

// Gives the name that CodecSetup prints before its failure texts. Like the version lookup it
// returns a constant string and never null, so the result can go straight to the error header.
const char* ErrorName(int32_t type) {
    // The four G.711 types are answered before the table is searched: their rows share the key
    // "g711codec", which would tell neither the direction nor A-law from mu-law in a message.
    switch (type) {
        case 0:
            return "g711a_Enc";
        case 1:
            return "g711a_Dec";
        case 2:
            return "g711u_Enc";
        case 3:
            return "g711u_Dec";
        default:
            break;
    }
    // Other types use their key. Where both directions share one, as with 4 and 5 or 68 and 69,
    // the name does not show which of them failed.
    const CodecSpec* spec = FindCodecSpec(type);
    // A type without a row still gets a valid string, so an error about an unknown type can be
    // printed as well.
    return spec == nullptr ? "" : spec->key;
}

}  // namespace Soundkit
