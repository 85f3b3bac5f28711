// Physics cost: one body's own step (internal + integrate), the contact
// forces and pair building at the layout's default geometry, and one whole
// physics step of the engine (three bodies, A-B Bond and C Bond).

#include "engine/Engine.h"

#include <benchmark/benchmark.h>

#include <memory>

#if defined(__SSE__) || defined(_M_X64)
 #include <xmmintrin.h>
#endif

namespace
{
// The processor renders with denormals flushed to zero; so does the bench.
struct FlushDenormals
{
#if defined(__SSE__) || defined(_M_X64)
    unsigned saved = _mm_getcsr();
    FlushDenormals() { _mm_setcsr (saved | 0x8040); }
    ~FlushDenormals() { _mm_setcsr (saved); }
#endif
};

// The layout's default positions and sizes; the record's default materials.
Dorrik::Settings layoutSettings()
{
    Dorrik::Settings s;
    const float sizes[3] { 0.68f, 0.40f, 0.10f };
    const float xs[3] { -0.45f, 0.85f, -1.45f };
    const float ys[3] { 0.20f, -0.75f, 0.95f };
    for (int b = 0; b < 3; ++b)
    {
        s.bodies[b].size = sizes[b];
        s.bodies[b].x = xs[b];
        s.bodies[b].y = ys[b];
    }
    s.contact = 1;
    s.cContact = 1;
    return s;
}

std::unique_ptr<Dorrik::Engine> preparedEngine (const Dorrik::Settings& s)
{
    auto e = std::make_unique<Dorrik::Engine>();
    e->prepare (48000.0);
    e->panic();
    e->apply (s);
    float l, r;
    e->stepCounter = e->samplesPerStep;
    e->render (&l, &r, 1);  // places B and C and builds the lists
    e->a.excite (0.12f, 0.6f, 0, e->rng);
    e->b.excite (0.3f, 0.6f, 0, e->rng);
    e->c.excite (0.5f, 0.6f, 0, e->rng);
    return e;
}

void BM_BodyStep (benchmark::State& state)
{
    FlushDenormals flush;
    Dorrik::Settings s = layoutSettings();
    s.bodies[0].topology = static_cast<int> (state.range (0));
    auto e = preparedEngine (s);
    Dorrik::Body& body = e->a;

    for (auto _ : state)
    {
        body.internal();
        body.integrate (1.0f / 600.0f, 0.5f);
        benchmark::DoNotOptimize (body.shape);
    }
    state.SetLabel (state.range (0) == 0 ? "ring" : "string");
}
BENCHMARK (BM_BodyStep)->Arg (0)->Arg (1);

void BM_BondForces (benchmark::State& state)
{
    FlushDenormals flush;
    auto e = preparedEngine (layoutSettings());

    for (auto _ : state)
    {
        Dorrik::bondForces (e->ab, e->a, e->b, 0.5f);
        benchmark::DoNotOptimize (e->a.vel);
        benchmark::DoNotOptimize (e->b.vel);
    }
    state.counters["pairs"] = e->ab.count;
}
BENCHMARK (BM_BondForces);

void BM_CollideForces (benchmark::State& state)
{
    FlushDenormals flush;
    auto e = preparedEngine (layoutSettings());

    for (auto _ : state)
        benchmark::DoNotOptimize (Dorrik::collideForces (e->ab, e->a, e->b, 0.5f));
    state.counters["pairs"] = e->ab.count;
}
BENCHMARK (BM_CollideForces);

void BM_PressForces (benchmark::State& state)
{
    FlushDenormals flush;
    Dorrik::Settings s = layoutSettings();
    s.bodies[2].x = -0.2f;  // C's disc over part of A
    s.bodies[2].size = 0.4f;
    auto e = preparedEngine (s);

    int pressed = 0;
    for (auto _ : state)
    {
        pressed = e->press (e->a, 0.5f, 1.0f) + e->press (e->b, 0.5f, 1.0f);
        benchmark::DoNotOptimize (pressed);
    }
    state.counters["pressed"] = pressed;
}
BENCHMARK (BM_PressForces);

void BM_BuildPairs (benchmark::State& state)
{
    auto e = preparedEngine (layoutSettings());
    int n = 0;
    for (auto _ : state)
    {
        n = Dorrik::buildPairs (e->a, e->b, e->range, e->ab);
        benchmark::DoNotOptimize (n);
    }
    state.counters["pairs"] = n;
}
BENCHMARK (BM_BuildPairs);

// One physics step through render (plus one silent output sample). Arg 1:
// Surface C orbits, so its lists are rebuilt every 1/240 s of physics time
// (every third step at 600 Hz); arg 0: C is still and its lists stay.
void BM_PhysicsStep (benchmark::State& state)
{
    FlushDenormals flush;
    Dorrik::Settings s = layoutSettings();
    s.cMotion = static_cast<int> (state.range (0));
    s.bodies[2].x = -0.9f;  // C near enough to A to bond
    s.bodies[2].y = 0.6f;
    auto e = preparedEngine (s);
    float l, r;

    for (auto _ : state)
    {
        e->stepCounter = e->samplesPerStep;
        e->render (&l, &r, 1);
        benchmark::DoNotOptimize (l);
    }
    state.counters["abPairs"] = e->ab.count;
    state.counters["acPairs"] = e->ac.count;
    state.SetLabel (s.cMotion == 0 ? "C still" : "C orbit");
}
BENCHMARK (BM_PhysicsStep)->Arg (0)->Arg (1);
} // namespace
