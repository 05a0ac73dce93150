// Templates that suit a corporation of any jurisdiction; they cite no particular law.
import { SIGNATURE_LINE as S, type DocumentTemplate } from './types';

const BOARD_RESOLUTION = `RESOLUTION OF THE BOARD OF DIRECTORS
OF [CORPORATION NAME]

DATE: [DATE]

The undersigned, being [all / a majority] of the directors of [CORPORATION NAME] (the "Corporation"), hereby adopt the following resolution by [unanimous vote / majority vote of [X] to [Y]]:

WHEREAS, [state the purpose or reasoning for this resolution]; and

WHEREAS, the Board of Directors has determined that the action described below is in the best interests of the Corporation and its shareholders;

NOW, THEREFORE, BE IT RESOLVED:

1. That [describe the action being approved].

2. That [describe any further action being approved].

RESOLVED FURTHER, that the officers of the Corporation are authorized and directed to execute all documents and to take all actions necessary to carry out the foregoing resolution.


${S}
Secretary

Date: ${S}`;

const MEETING_MINUTES = `MINUTES OF THE [BOARD OF DIRECTORS / SHAREHOLDERS] MEETING
OF [CORPORATION NAME]

DATE: [DATE]
TIME: [START TIME]
LOCATION: [MEETING LOCATION / Virtual via [Platform]]

PRESENT:
- [NAME 1]
- [NAME 2]
- [NAME 3]

ABSENT: [Name or "None"]

1. CALL TO ORDER
The meeting was called to order at [START TIME] by [NAME], who acted as Chair. [Name] acted as Secretary of the meeting.

2. QUORUM
The Chair confirmed that notice of the meeting was duly given and that a quorum was present.

3. APPROVAL OF PREVIOUS MINUTES
MOTION: To approve the minutes of the meeting held on [DATE].
MOVED BY: [Name]
SECONDED BY: [Name]
RESULT: [ADOPTED/REJECTED]

4. [AGENDA ITEM]
Discussion: [Summary of the discussion]
MOTION: [State the motion]
MOVED BY: [Name]
SECONDED BY: [Name]
RESULT: [ADOPTED/REJECTED]

5. ADJOURNMENT
There being no further business, the meeting was adjourned at [END TIME]. The next meeting will be held on [DATE/TIME].


${S}
Chair of the Meeting


${S}
Secretary`;

const DIRECTOR_APPOINTMENT = `DIRECTOR APPOINTMENT
RESOLUTION AND CONSENT

[CORPORATION NAME]

DATE: [DATE]

WHEREAS, the Board of Directors of [CORPORATION NAME] (the "Corporation") wishes to appoint an additional director to serve on the Board; and

WHEREAS, [DIRECTOR NAME] has been nominated and has indicated a willingness to serve as a director of the Corporation;

NOW, THEREFORE, BE IT RESOLVED:

1. That [DIRECTOR NAME], residing at [FULL RESIDENTIAL ADDRESS], is hereby appointed as a director of the Corporation, effective [EFFECTIVE DATE].

2. That the director shall hold office until the next annual meeting of shareholders or until a successor is duly elected or appointed.

3. That the director is also appointed to the following position: [POSITION]

RESOLVED FURTHER, that the Secretary is directed to update the register of directors and to make any filings required as a result of this appointment.


${S}
Secretary

CONSENT TO ACT AS DIRECTOR

I, [DIRECTOR NAME], hereby consent to act as a director of [CORPORATION NAME], effective [EFFECTIVE DATE]. I confirm that I am not disqualified by law from acting as a director and that I will notify the Corporation promptly of any change in my particulars.


${S}
[Director Name]

Date: ${S}`;

const OFFICER_RESIGNATION = `RESIGNATION OF [DIRECTOR/OFFICER]
OF [CORPORATION NAME]

DATE: [DATE]

To: The Board of Directors
[CORPORATION NAME]
[ADDRESS]

I, [FULL NAME], hereby resign from my position as [POSITION] of [CORPORATION NAME] (the "Corporation"), effective [RESIGNATION DATE].

[Optional: state the reason for the resignation]

I confirm that I have no claim against the Corporation for compensation for loss of office or otherwise, other than for amounts already accrued and owing to me as of the effective date.

I will return all property, records and documents of the Corporation in my possession on or before the effective date of this resignation, and I ask that my name be removed from the registers of the Corporation as of that date.


${S}
[Name]

Date: ${S}

ACKNOWLEDGED BY THE CORPORATION:


${S}
Secretary`;

const DIVIDEND_DECLARATION = `RESOLUTION OF THE BOARD OF DIRECTORS
DECLARATION OF DIVIDEND

[CORPORATION NAME]

DATE: [DATE]

WHEREAS, the Board of Directors has reviewed the financial statements of [CORPORATION NAME] (the "Corporation") for the fiscal period ended [FISCAL YEAR END]; and

WHEREAS, the Board has determined that the Corporation meets all solvency requirements and that payment of a dividend will not render the Corporation unable to pay its liabilities as they become due;

NOW, THEREFORE, BE IT RESOLVED:

1. That a [cash/non-cash] dividend of $[AMOUNT] per share is hereby declared on the [CLASS] shares of the Corporation.

2. That the dividend shall be payable on [PAYMENT DATE] to shareholders of record at the close of business on [RECORD DATE].

3. That the total amount of the dividend shall not exceed $[TOTAL].

RESOLVED FURTHER, that the officers of the Corporation are authorized to make payment of the dividend and to execute all documents necessary to give effect to this resolution.


${S}
Director


${S}
Secretary`;

const SHAREHOLDER_NOTICE = `NOTICE OF [ANNUAL/SPECIAL] MEETING OF SHAREHOLDERS
OF [CORPORATION NAME]

DATE: [DATE]

NOTICE IS HEREBY GIVEN that the [ANNUAL/SPECIAL] Meeting of Shareholders of [CORPORATION NAME] (the "Corporation") will be held as follows:

Date: [MEETING DATE]
Time: [MEETING TIME]
Place: [LOCATION]

BUSINESS TO BE TRANSACTED:
1. To receive the financial statements of the Corporation for the fiscal year ended [FISCAL YEAR END];
2. To elect directors for the ensuing year;
3. To appoint auditors and authorize the directors to fix their remuneration;
4. [Other business]
5. To transact such other business as may properly come before the meeting.

Shareholders of record at the close of business on [RECORD DATE] are entitled to receive notice of and to vote at the meeting.

Shareholders who are unable to attend in person are requested to complete and return the enclosed form of proxy no later than [PROXY DEADLINE].

This notice is given at least [XX] days before the date of the meeting.

BY ORDER OF THE BOARD OF DIRECTORS


${S}
[Name], Secretary`;

const SHARE_CERTIFICATE_RESOLUTION = `RESOLUTION OF THE BOARD OF DIRECTORS
ISSUANCE OF SHARES

[CORPORATION NAME]

DATE: [DATE]

WHEREAS, [SUBSCRIBER NAME] has subscribed for shares of [CORPORATION NAME] (the "Corporation"); and

WHEREAS, the Board of Directors has determined that the consideration received for the shares is fair and adequate;

NOW, THEREFORE, BE IT RESOLVED:

1. That the Corporation issue [NUMBER] [Common/Preferred] shares of the class designated [CLASS], with a par value of $[PAR VALUE] per share, to [SUBSCRIBER NAME] at a price of $[PRICE] per share.

2. That the Corporation has received full payment of $[AMOUNT] for the shares, and the shares are issued as fully paid and non-assessable.

3. That share certificate number [NUMBER] be issued to [SUBSCRIBER NAME] representing the shares, signed by the authorized officers of the Corporation.

4. That the securities register of the Corporation be updated to record the issuance.

RESOLVED FURTHER, that the officers of the Corporation are authorized to execute and deliver the share certificate and to make all filings required in connection with the issuance.


${S}
Director


${S}
Secretary`;

const BANKING_RESOLUTION = `RESOLUTION OF THE BOARD OF DIRECTORS
BANKING ARRANGEMENTS

[CORPORATION NAME]

DATE: [DATE]

BE IT RESOLVED THAT:

1. [BANK NAME] (the "Bank") is designated as a depository of [CORPORATION NAME] (the "Corporation"), and the officers are authorized to open accounts with the Bank in the name of the Corporation.

2. The following persons are authorized signatories on the accounts of the Corporation:
   (a) [NAME], [TITLE]
   (b) [NAME], [TITLE]
   (c) [NAME], [TITLE]

3. Cheques, drafts, transfers and other orders for the payment of money shall be signed by [any one / any two] of the authorized signatories.

4. Any single transaction exceeding $[AMOUNT] shall require the prior approval of the Board of Directors.

5. The Bank is authorized to rely on this resolution until it receives written notice of its revocation.

RESOLVED FURTHER, that the officers of the Corporation are authorized to execute the Bank's standard form of account agreement and any other documents required by the Bank.


${S}
Secretary

Date: ${S}`;

export const UNIVERSAL_TEMPLATES: readonly DocumentTemplate[] = Object.freeze([
  {
    id: 'universal-1',
    name: 'Board Resolution',
    category: 'Resolutions',
    description: 'General board resolution for corporate decisions',
    jurisdiction: 'ALL',
    content: BOARD_RESOLUTION,
  },
  {
    id: 'universal-2',
    name: 'Meeting Minutes',
    category: 'Minutes',
    description: 'Standard template for recording board or shareholder meeting minutes',
    jurisdiction: 'ALL',
    content: MEETING_MINUTES,
  },
  {
    id: 'universal-3',
    name: 'Director Appointment',
    category: 'Appointments',
    description: 'Formal appointment letter for new directors',
    jurisdiction: 'ALL',
    content: DIRECTOR_APPOINTMENT,
  },
  {
    id: 'universal-4',
    name: 'Officer Resignation',
    category: 'Resignations',
    description: 'Template for officer or director resignation',
    jurisdiction: 'ALL',
    content: OFFICER_RESIGNATION,
  },
  {
    id: 'universal-5',
    name: 'Dividend Declaration',
    category: 'Financial',
    description: 'Resolution declaring dividends to shareholders',
    jurisdiction: 'ALL',
    content: DIVIDEND_DECLARATION,
  },
  {
    id: 'universal-6',
    name: 'Shareholder Notice',
    category: 'Notices',
    description: 'Notice to shareholders of upcoming meeting',
    jurisdiction: 'ALL',
    content: SHAREHOLDER_NOTICE,
  },
  {
    id: 'universal-7',
    name: 'Share Certificate Resolution',
    category: 'Stock',
    description: 'Resolution authorizing issuance of shares',
    jurisdiction: 'ALL',
    content: SHARE_CERTIFICATE_RESOLUTION,
  },
  {
    id: 'universal-8',
    name: 'Banking Resolution',
    category: 'Resolutions',
    description: 'Resolution authorizing banking arrangements',
    jurisdiction: 'ALL',
    content: BANKING_RESOLUTION,
  },
]);
