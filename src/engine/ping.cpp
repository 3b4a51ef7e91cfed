/*
 * Times a run's ping series, one awaited request after another, and turns the latencies into a
 * jitter figure; the sample's index in each address keeps the requests of a series distinct.
 */
#include "engine/ping.h"

#include "model/endpoints.h"

#include <cmath>

QUrl pingSampleUri(const QUrl &base, int sample)
{
    return withQuery(base, {{QStringLiteral("bytes"), QStringLiteral("1")}, {QStringLiteral("r"), QString::number(sample)}});
}

double calculateJitter(const QList<double> &latenciesMs)
{
    const auto n = latenciesMs.size();
    if (n < 2)
        return 0.0;
    double sum = 0.0;
    for (qsizetype i = 1; i < n; ++i)
        sum += std::abs(latenciesMs[i] - latenciesMs[i - 1]);
    // Divides by the gaps between samples, one fewer than the samples: 10, 14, 11 gives (4 + 3) /
    // 2 = 3.5.
    return sum / double(n - 1);
}

QCoro::Task<QList<double>> measurePingSeries(SpeedTestClient &client, PingHooks hooks)
{
    QList<double> samples;
    for (int i = 0; i < pingSampleCount; ++i) {
        hooks.stopCheck();
        const QUrl uri = pingSampleUri(hooks.pingUri(), i);
        // The client's time, not one taken around this wait: resuming here
        // waits behind whatever the window is doing.
        samples.append(co_await client.timeDownload(uri, hooks.cancel));
        hooks.publish(double(i + 1) / double(pingSampleCount));
    }
    co_return samples;
}
