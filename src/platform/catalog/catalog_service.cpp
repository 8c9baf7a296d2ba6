/*
 * Replaces a failed upload with a new job, made before the old one is dismissed because sendAgain
 * and the title copy still read from it.
 */
#include "platform/catalog/catalog_service.h"

#include "platform/catalog/upload_list_model.h"

UploadJob *CatalogService::retryUpload(UploadJob *job)
{
    if (!job || job->state() != UploadJob::Failed)
        return nullptr;
    UploadJob *again = sendAgain(job);
    // Known already; the service may look it up again.
    if (again->playlistTitle().isEmpty())
        again->setPlaylistTitle(job->playlistTitle());
    if (auto *list = qobject_cast<UploadListModel *>(uploads()))
        list->dismiss(job);
    return again;
}
