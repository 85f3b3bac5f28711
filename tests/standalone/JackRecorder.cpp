// A small JACK client for the standalone program's end-to-end test.
//
//   jack_recorder record <file> <port>...
//       Connects one input per port (waiting up to 30 s for the ports to
//       appear) and appends every period to <file> as interleaved 32-bit
//       floats, unchanged, until SIGTERM or SIGINT. Prints "connected" once
//       the ports are connected. Fails when a period was lost or the server
//       went away.
//
//   jack_recorder measure <file> <channels> <from frame> <to frame>
//       Prints "<rms> <peak> <bad> <frames>" over those frames: bad counts
//       the samples that are not finite or lie outside [-1, 1]. A "to" of 0
//       or below counts from the end.

#include <jack/jack.h>
#include <jack/ringbuffer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Moves audio from JACK's realtime thread to a headerless float file, or reads such a file back
// for level figures. While recording, process interleaves each period into a ring buffer and the
// main thread's loop drains it to disk, so file writing never holds up the audio callback. The two
// threads share the Recorder; the signal handlers and the shutdown callback only set flags that
// the loop polls. Ports, buffers and callbacks must be in place before the client is activated.
std::atomic<bool> stopRequested { false };

struct Recorder
{
    jack_client_t* client = nullptr;
    std::vector<jack_port_t*> inputs;
    std::vector<float> frame;  // one period, interleaved; sized before activation
    // Lock-free for one writer and one reader only: process writes and drain reads.
    jack_ringbuffer_t* ring = nullptr;
    std::atomic<long long> lostFrames { 0 };
    std::atomic<bool> serverGone { false };
};

int process (jack_nframes_t frames, void* arg)
{
    auto& r = *static_cast<Recorder*> (arg);
    const size_t channels = r.inputs.size();
    const size_t bytes = frames * channels * sizeof (float);
    // A period goes in whole or not at all, so the channels stay aligned in the file. For 1024
    // frames of 2 channels, 8192 bytes must be free. A dropped period still returns 0, which keeps
    // the client running.
    if (frames * channels > r.frame.size() || jack_ringbuffer_write_space (r.ring) < bytes)
    {
        r.lostFrames += frames;
        return 0;
    }
    for (size_t c = 0; c < channels; ++c)
    {
        const auto* in = static_cast<const float*> (jack_port_get_buffer (r.inputs[c], frames));
        // With 2 channels, frame 3 of channel 1 lands at index 7.
        for (jack_nframes_t i = 0; i < frames; ++i)
            r.frame[i * channels + c] = in[i];
    }
    jack_ringbuffer_write (r.ring, reinterpret_cast<const char*> (r.frame.data()), bytes);
    return 0;
}

void shutdown (void* arg)
{
    static_cast<Recorder*> (arg)->serverGone = true;
}

// The unread bytes come as two parts when they wrap round the end of the ring; otherwise the
// second is empty. The read position moves only after the write, so process cannot overwrite bytes
// still being copied out.
void drain (Recorder& r, std::FILE* out)
{
    jack_ringbuffer_data_t parts[2];
    jack_ringbuffer_get_read_vector (r.ring, parts);
    for (auto& part : parts)
        if (part.len > 0)
            std::fwrite (part.buf, 1, part.len, out);
    jack_ringbuffer_read_advance (r.ring, parts[0].len + parts[1].len);
    std::fflush (out);
}

int record (const char* path, const std::vector<std::string>& ports)
{
    std::signal (SIGTERM, [] (int) { stopRequested = true; });
    std::signal (SIGINT, [] (int) { stopRequested = true; });

    Recorder r;
    jack_status_t status {};
    r.client = jack_client_open ("dorrik_recorder", JackNoStartServer, &status);
    if (r.client == nullptr)
    {
        std::fprintf (stderr, "no JACK server (status 0x%x)\n", static_cast<unsigned> (status));
        return 1;
    }

    for (size_t c = 0; c < ports.size(); ++c)
        r.inputs.push_back (jack_port_register (r.client, ("in_" + std::to_string (c + 1)).c_str(),
                                                JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
    // Room for at least 8192 frames per port, so process need not allocate if the server's period
    // grows up to that.
    r.frame.resize (std::max<size_t> (jack_get_buffer_size (r.client), 8192) * ports.size());
    // Four seconds of audio: at 48000 Hz with 2 ports, 1536000 bytes are asked for.
    r.ring = jack_ringbuffer_create (static_cast<size_t> (jack_get_sample_rate (r.client)) * 4 * ports.size() * sizeof (float));
    jack_set_process_callback (r.client, process, &r);
    jack_on_shutdown (r.client, shutdown, &r);

    std::FILE* out = std::fopen (path, "wb");
    if (out == nullptr || jack_activate (r.client) != 0)
    {
        std::fprintf (stderr, "cannot record into %s\n", path);
        return 1;
    }

    for (size_t c = 0; c < ports.size(); ++c)
    {
        int waited = 0;
        // Up to 3000 sleeps of 10 ms, counted afresh for each port. If the port never appears, the
        // connect below fails and names it.
        while (jack_port_by_name (r.client, ports[c].c_str()) == nullptr && waited < 3000 && ! stopRequested)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
            ++waited;
        }
        if (jack_connect (r.client, ports[c].c_str(), jack_port_name (r.inputs[c])) != 0)
        {
            std::fprintf (stderr, "cannot connect %s\n", ports[c].c_str());
            return 1;
        }
    }
    std::printf ("connected\n");
    // Piped output is buffered, so without the flush a waiting script would not see the line until
    // exit.
    std::fflush (stdout);

    while (! stopRequested && ! r.serverGone)
    {
        drain (r, out);
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    // Deactivating first ends the process calls, so the last drain gets everything left in the
    // ring. A client whose server is gone is neither deactivated nor closed.
    if (! r.serverGone)
        jack_deactivate (r.client);
    drain (r, out);
    const long bytes = std::ftell (out);
    std::fclose (out);
    if (! r.serverGone)
        jack_client_close (r.client);
    jack_ringbuffer_free (r.ring);

    std::printf ("recorded %ld frames, lost %lld\n", bytes / static_cast<long> (ports.size() * sizeof (float)), r.lostFrames.load());
    if (r.serverGone)
        std::fprintf (stderr, "the JACK server went away\n");
    return r.lostFrames > 0 || r.serverGone ? 1 : 0;
}

int measure (const char* path, long channels, long long from, long long to)
{
    std::FILE* in = std::fopen (path, "rb");
    if (in == nullptr || channels < 1)
    {
        std::fprintf (stderr, "cannot read %s\n", path);
        return 1;
    }
    std::fseek (in, 0, SEEK_END);
    const long long frames = std::ftell (in) / static_cast<long long> (channels * sizeof (float));
    // Of 96000 frames, 0 means 96000 and -4800 means 91200.
    if (to <= 0)
        to += frames;
    // Clamped before "to", whose lower bound it is; a start past the end gives an empty range.
    from = std::clamp (from, 0LL, frames);
    to = std::clamp (to, from, frames);
    std::fseek (in, static_cast<long> (from * channels * static_cast<long long> (sizeof (float))), SEEK_SET);

    std::vector<float> block (4096 * static_cast<size_t> (channels));
    double sum = 0.0, peak = 0.0;
    long long bad = 0, count = 0;
    for (long long left = (to - from) * channels; left > 0;)
    {
        const size_t n = std::fread (block.data(), sizeof (float), static_cast<size_t> (std::min<long long> (left, static_cast<long long> (block.size()))), in);
        if (n == 0)
            break;
        for (size_t i = 0; i < n; ++i)
        {
            const double x = block[i];
            // Bad samples stay out of the sum and peak, since one NaN would spoil the sum, but
            // still count towards the frames.
            if (! std::isfinite (x) || std::abs (x) > 1.0)
            {
                ++bad;
                continue;
            }
            sum += x * x;
            peak = std::max (peak, std::abs (x));
        }
        count += static_cast<long long> (n);
        left -= static_cast<long long> (n);
    }
    std::fclose (in);
    std::printf ("%.3g %.3g %lld %lld\n", count > 0 ? std::sqrt (sum / static_cast<double> (count)) : 0.0, peak, bad, count / channels);
    return 0;
}

} // namespace

int main (int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    // At least one port is required, as the frame count divides by the number of ports.
    if (mode == "record" && argc >= 4)
        return record (argv[2], std::vector<std::string> (argv + 3, argv + argc));
    if (mode == "measure" && argc == 6)
        return measure (argv[2], std::atol (argv[3]), std::atoll (argv[4]), std::atoll (argv[5]));
    std::fprintf (stderr, "usage: %s record <file> <port>... | measure <file> <channels> <from> <to>\n", argv[0]);
    return 2;
}
