// A full minute book for the long-list tests: one corporation (first by name) with 1000
// records of each kind, and 999 other corporations, as one backup document to restore. The
// function runs inside the page (its source is sent there), so it uses nothing from outside.
export const FULL = 1000;

// `today` is the page's local date as "YYYY-MM-DD"; `contentHash` the SHA-256 of the
// documents' content "Minutes of the meeting.".
export function fullMinuteBook(today: string, contentHash: string): Record<string, unknown> {
  const count = 1000;
  const pad = (n: number) => String(n).padStart(4, '0');
  const hex = (kind: number, n: number) =>
    `00000000-0000-4000-8${String(kind).padStart(3, '0')}-${n.toString(16).padStart(12, '0')}`;
  const day = (offset: number) => {
    const [y, m, d] = today.split('-').map(Number);
    const date = new Date(Date.UTC(y, m - 1, d + offset));
    return date.toISOString().slice(0, 10);
  };
  const stamp = '2024-01-01T00:00:00+00:00';
  const corporationId = hex(1, 0);
  const each = (kind: number, make: (i: number) => Record<string, unknown>) =>
    Array.from({ length: count }, (_, i) => ({ id: hex(kind, i), corporationId, ...make(i) }));
  const corporation = (id: string, name: string) => ({
    id,
    name,
    registrationNumber: 'BC1',
    incorporationDate: '2020-01-15',
    jurisdiction: 'Ontario, Canada',
    createdAt: stamp,
    updatedAt: stamp,
  });
  return {
    backupMetadata: { formatVersion: 2, exportedAt: stamp, includesFiles: false },
    corporations: [
      corporation(corporationId, 'Aaa Full Minute Book Inc.'),
      ...Array.from({ length: count - 1 }, (_, i) => corporation(hex(1, i + 1), `Corporation ${pad(i + 1)}`)),
    ],
    // Newest first on their screens: record i is dated i days before today.
    directors: each(2, (i) => ({
      name: `Director ${pad(i)}`,
      position: 'Director',
      appointmentDate: '2021-01-15',
      status: 'Active',
      createdAt: stamp,
    })),
    meetings: each(3, (i) => ({
      date: day(-i),
      attendees: `Attendee ${pad(i)}`,
      summary: `Meeting ${pad(i)}`,
      createdAt: stamp,
    })),
    resolutions: each(4, (i) => ({
      date: day(-i),
      title: `Resolution ${pad(i)}`,
      description: `Resolved ${pad(i)}`,
      status: ['Approved', 'Pending', 'Executed', 'Rejected'][i % 4],
      createdAt: stamp,
      updatedAt: stamp,
    })),
    complianceItems: each(5, (i) => ({
      requirement: `Requirement ${pad(i)}`,
      status: ['In Progress', 'Compliant', 'Non-Compliant'][i % 3],
      dueDate: day(i),
      notes: '',
      isRecurring: false,
      recurrenceType: 'yearly',
      createdAt: stamp,
      updatedAt: stamp,
    })),
    // Newest first in their category: document i was made i minutes before the first.
    documents: each(6, (i) => {
      const made = new Date(Date.UTC(2024, 5, 1, 12, 0) - i * 60_000).toISOString().replace('.000Z', '+00:00');
      return {
        name: `Document ${pad(i)}`,
        content: 'Minutes of the meeting.',
        category: 'Minutes',
        templateType: '',
        version: 1,
        hash: contentHash,
        createdAt: made,
        updatedAt: made,
      };
    }),
    documentVersions: [],
    // Uneven holdings, so that the percentages and slices differ from row to row.
    shareholdings: each(7, (i) => ({
      shareholderName: `Holder ${pad(i)}`,
      shares: ((i * 7919) % 997) + 1,
      shareType: ['Common', 'Preferred', 'Convertible'][i % 3],
      shareClass: i % 5 === 0 ? 'A' : null,
      certificateNumber: `C-${pad(i)}`,
      dividendRights: i % 2 === 0,
      votingRights: i % 3 !== 0,
      createdAt: stamp,
    })),
    shareTransactions: each(8, (i) => ({
      transactionType: i % 4 === 3 ? 'CANCELLATION' : 'ALLOTMENT',
      transactionDate: day(-i),
      shareholderName: `Holder ${pad(i)}`,
      shares: (i % 50) + 1,
      shareType: 'Common',
      notes: `Entry ${pad(i)}`,
      createdAt: stamp,
    })),
    officers: [],
    recurringEvents: [],
    auditLogs: [],
  };
}
