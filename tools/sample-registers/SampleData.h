#pragma once

#include "Random.h"
#include "SampleRegisters.h"

#include <QByteArray>
#include <QStringView>

#include <vector>

namespace samples {

// Streams of the generator; each record is drawn from its own stream.
enum Stream : quint64 {
    kPlanStream = 1,
    kCaseTextStream = 2,
    kPersonStream = 3,
    kHeaderStream = 4,
    kLinkStream = 5,   // which emergency calls bring their patient to hospital
    kDoctorStream = 6, // the emergency doctors of an organisation
    kGroupStream = 7,  // the clinical-statistical group a stay is billed under
};

// A register of dispensarisation (kind D, a personal-data name such as LPM…): every completed case
// is an outpatient examination billed under a dispensarisation code.
bool isDispensarisation(const SampleOptions& options);
// The dispensarisation code of service n of completed case `index`: the codes 36.NN and 37.NN (NN
// 21, 24, … 99) of the adult dispensarisation, and 60.0N, 61.0N of the preventive examination.
QString dispensarisationCode(qint64 index, int n);
// The code a stay's first service is billed under: a group code 83.18NNN (hospital) or 93.05NNN
// (day hospital) with the group number NNN from 001 to 120, or dialysis A1805002 for one in 25.
QString groupServiceCode(const SampleOptions& options, qint64 index, int uslOk);
// Whether the stays of completed case `index` are billed under a group service: two in three are,
// the others carry their intervention first, as stays billed by other rules do.
inline bool billedUnderGroup(qint64 index)
{
    return index % 3 != 0;
}

struct Person {
    QByteArray idPac;        // GUID
    QStringView fam, im, ot; // ot empty: no patronymic (DOST 1)
    int w = 1;
    int birthDay = 0; // Julian day
    int age = 0;
    QStringView mr; // empty: left out
    QByteArray tel; // empty: left out
    int docType = 14;
    QString docSer;
    QByteArray docNum;
    int docDay = 0;
    QStringView docOrg;          // empty: left out
    QByteArray snils;            // empty: left out
    QByteArray okatoG;           // empty: left out
    QStringView comment;         // empty: left out
    bool representative = false; // a child under one year, with a parent's data
    QStringView famP, imP, otP;
    int birthDayP = 0;
    int vpolis = 3;
    QByteArray spolis, npolis, enp;
};

// Person number k of the register, the same in both files.
Person drawPerson(quint32 seed, int year, int month, qint64 k);

// The shape and amounts of one completed case: what the totals need, cheap to draw twice.
struct CasePlan {
    struct Case {
        int day1, day2; // Julian days
        qint64 tarif, sum;
        bool ksg;
        int koefs; // SL_KOEF elements, each with a Z_SL coefficient
        int firstService, services;
    };
    struct Service {
        int kol;
        qint64 tarif, sum;
    };
    struct Sanction {
        int tip;
        qint64 sum;
        int firstCase, cases; // the SL_ID it names
    };
    bool newPerson = true;
    int uslOk = 3;
    int day1 = 0, day2 = 0;
    std::vector<Case> sl;
    std::vector<Service> usl;
    std::vector<Sanction> sank;
    qint64 sumv = 0, sump = 0, sankIt = 0;
    int oplata = 1;
    // An emergency call after which the same person is taken to hospital that day (result 403);
    // the next completed case is that stay.
    bool toHospital = false;
    int doctor = -1; // an emergency call's doctor, one of a few per organisation; -1: any doctor
};

void planCase(const SampleOptions& options, qint64 index, CasePlan& plan);
// The insurance number of emergency doctor k, with its separators.
QByteArray doctorSnils(const SampleOptions& options, int k);

QByteArray guid(Random& r);
QByteArray digits(Random& r, int count);
QByteArray snilsWithCheck(Random& r);

// Word lists for the case texts.
QStringView pickDiagnosis(Random& r);
QStringView pickServiceCode(Random& r, int uslOk);
QStringView pickSanctionComment(Random& r);
QStringView pickCaseComment(Random& r);
QStringView pickInsurerName(Random& r);
QStringView invoiceComment();

} // namespace samples
