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
    return sum / double(n - 1);
}

QCoro::Task<double> timeLatencySample(SpeedTestClient &client, const Clock &clock, QUrl uri,
                                      std::shared_ptr<RequestCancel> cancel)
{
    const Stopwatch stopwatch(clock);
    if (cancel)
        co_await client.cancellableDownload(uri, std::move(cancel));
    else
        co_await client.downloadBytes(uri);
    co_return double(stopwatch.elapsedMicros()) / 1000.0;
}

QCoro::Task<QList<double>> measurePingSeries(SpeedTestClient &client, const Clock &clock, PingHooks hooks)
{
    QList<double> samples;
    for (int i = 0; i < pingSampleCount; ++i) {
        hooks.stopCheck();
        samples.append(co_await timeLatencySample(client, clock, pingSampleUri(hooks.pingUri(), i)));
        hooks.publish(double(i + 1) / double(pingSampleCount));
    }
    co_return samples;
}
