/*
 * Builds network access managers whose disk caches share one folder and one size limit. Each cache
 * is a child of its manager and the manager a child of the given parent, so they are deleted
 * together.
 */
#include "app/picture_cache.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QStandardPaths>

QString PictureCache::defaultFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("pictures"));
}

PictureCache::PictureCache(QString folder) : m_folder(std::move(folder)) { }

QNetworkAccessManager *PictureCache::create(QObject *parent)
{
    auto *manager = new QNetworkAccessManager(parent);
    auto *cache = new QNetworkDiskCache(manager);
    cache->setCacheDirectory(m_folder);
    cache->setMaximumCacheSize(maximumBytes);
    manager->setCache(cache);
    return manager;
}
