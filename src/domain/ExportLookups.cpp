/*
 * Caches the answers of an export walk so that each is computed once per distinct question. Every
 * member looks in its cache first, computes on a miss through dmKelvoADO or the TRun, and stores
 * the result. Keys that join several values use the \x1f separator, so that "ab"+"c" and "a"+"bc"
 * give different keys. Crops and water body types are loaded once per code, owned by the maps and
 * lent to TRun::DriftLoading.
 */
#include "domain/ExportLookups.h"

#include "domain/Crop.h"
#include "domain/Run.h"
#include "domain/WaterBodyType.h"
#include "store/DataModuleKelvoADO.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// compute runs only when the key is missing. An empty result is stored as well and is not computed
// again.
template <typename TCompute>
QString Remembered(QHash<QString, QString>& texts, const QString& key, TCompute compute) {
    auto found = texts.constFind(key);
    if (found == texts.constEnd()) found = texts.insert(key, compute());
    return *found;
}

} // namespace

TExportLookups::TExportLookups() = default;
TExportLookups::~TExportLookups() = default;

bool TExportLookups::DriftLoading(const TRun& run, int position, double& deposition, double& massLoading,
                                  bool step3) {
    // With step3 the run's own mitigation is replaced by a default one, so the key below gets no
    // mitigation part.
    const TMitigation mitigation = step3 ? TMitigation() : run.Mitigation;
    // The rate is written with 17 significant digits so that distinct doubles give distinct keys,
    // e.g. 0.1 appears as 0.10000000000000001.
    QString key = u"%1\x1f%2\x1f%3\x1f%4\x1f%5"_s.arg(run.AppMethod)
                      .arg(run.NumberOfApps)
                      .arg(run.CropCode, run.WaterbodyCode)
                      .arg(run.RateOf(position), 0, 'g', 17);
    // The mitigation is added only when it is not the step-3 one, so step-3 runs share entries
    // whatever the step3 flag. A missing buffer adds an empty field.
    if (!mitigation.IsStep3())
        key += u"\x1f%1\x1f%2"_s.arg(mitigation.Buffer ? QString::number(*mitigation.Buffer, 'g', 17) : QString())
                   .arg(mitigation.Reduction);
    auto found = m_drift.constFind(key);
    if (found == m_drift.constEnd()) {
        TDrift drift{};
        double concentration = 0;
        auto crop = m_crops.find(run.CropCode);
        // The loaded crop is stored even when it is null, so a code without a crop is not looked
        // up again.
        if (crop == m_crops.end()) crop = m_crops.emplace(run.CropCode, dmKelvoADO->LoadCrop(run.CropCode)).first;
        auto waterBody = m_waterBodies.find(run.WaterbodyCode);
        if (waterBody == m_waterBodies.end())
            waterBody = m_waterBodies.emplace(run.WaterbodyCode, dmKelvoADO->LoadWaterBodyType(run.WaterbodyCode)).first;
        // The concentration is computed but then discarded. position enters the key only through
        // its rate, so two positions with the same rate share one result.
        drift.drift = run.DriftLoading(position, crop->second.get(), waterBody->second.get(), drift.deposition,
                                       drift.massLoading, concentration, step3);
        found = m_drift.insert(key, drift);
    }
    deposition = found->deposition;
    massLoading = found->massLoading;
    return found->drift;
}

QString TExportLookups::CropName(const TRun& run) {
    return Remembered(m_texts, u"name\x1f"_s + run.CropCode, [&run] { return run.GetCropName(); });
}

QString TExportLookups::MacroCropName(const TRun& run) {
    return Remembered(m_texts, u"macro\x1f"_s + run.CropCode, [&run] { return run.MacroCropName(); });
}

QString TExportLookups::CropFolderName(const TRun& run) {
    return Remembered(m_texts, u"folder\x1f"_s + run.CropCode, [&run] { return run.CropFolderName(); });
}

QString TExportLookups::PRZMFolderName(const TRun& run) {
    // Unlike the other names, the PRZM folder also depends on CropNr, so CropNr is part of the
    // key.
    return Remembered(m_texts, u"przm\x1f"_s + run.CropCode + u'\x1f' + run.CropNr,
                      [&run] { return run.PRZMFolderName(); });
}

int TExportLookups::CAMNumber(const QString& cam) {
    auto found = m_cams.constFind(cam);
    // Each distinct CAM text is asked of the database once.
    if (found == m_cams.constEnd()) found = m_cams.insert(cam, dmKelvoADO->CAMNumber(cam));
    return *found;
}

int TExportLookups::Relationship(const QString& substanceCode) {
    auto found = m_relationships.constFind(substanceCode);
    if (found == m_relationships.constEnd())
        found = m_relationships.insert(substanceCode,
                                       dmKelvoADO->SubstancePRZMInteger(substanceCode, u"icombo3"_s));
    return *found;
}
