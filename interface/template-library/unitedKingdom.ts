// Templates for private companies limited by shares under the Companies Act 2006, with the
// Companies House forms they accompany.
import { SIGNATURE_LINE as S, type DocumentTemplate } from './types';

const BOARD_MINUTES = `MINUTES OF A MEETING OF THE BOARD OF DIRECTORS
[COMPANY NAME] LIMITED
Company Number: [COMPANY NUMBER]

DATE: [DATE]
Time: [TIME]
Place: [ADDRESS]

PRESENT: [NAME] (Chair), [NAME], [NAME]
IN ATTENDANCE: [NAME] (Company Secretary)

1. CHAIR AND QUORUM
[NAME] took the chair. The Chair confirmed that notice of the meeting had been given to all directors and that a quorum was present.

2. DECLARATIONS OF INTEREST
In accordance with section 177 of the Companies Act 2006, each director declared the nature and extent of any interest in the business of the meeting. [Details of any declared interest, or "No interests were declared."]

3. MINUTES OF PREVIOUS MEETING
The minutes of the meeting held on [DATE] were approved and signed by the Chair.

4. BUSINESS
[DETAILS]
IT WAS RESOLVED that [state the resolution].

5. DIRECTORS' DUTIES
The directors confirmed that, in reaching their decisions, they had regard to the matters set out in section 172 of the Companies Act 2006.

6. CLOSE
There being no further business, the Chair declared the meeting closed.


${S}
Chair of the Meeting`;

const WRITTEN_RESOLUTION = `WRITTEN RESOLUTION OF [COMPANY NAME] LIMITED
Company Number: [COMPANY NUMBER]

Circulation Date: [DATE]

Pursuant to Chapter 2 of Part 13 of the Companies Act 2006, the directors of the Company propose that the resolution(s) below are passed as written resolution(s).

RESOLUTION 1 ([Ordinary/Special])
THAT [state the resolution].

RESOLUTION 2 ([Ordinary/Special])
THAT [state the resolution].

AGREEMENT OF ELIGIBLE MEMBERS
Please read the notes at the end of this document before signifying your agreement.

The undersigned, being a person entitled to vote on the above resolution(s) on the circulation date, hereby irrevocably agrees to the resolution(s) as follows:

Resolution 1:
[ ] For
[ ] Against

Resolution 2:
[ ] For
[ ] Against


${S}
[SHAREHOLDER NAME]

Date: ${S}

NOTES:
1. If you agree to the resolution(s), please sign and date this document and return it to the Company by hand, by post or by email.
2. Once you have signified your agreement, you may not revoke it.
3. An ordinary resolution is passed by members representing a simple majority, and a special resolution by members representing not less than 75%, of the total voting rights of eligible members.
4. Unless sufficient agreement has been received by the end of 28 days beginning with the circulation date, the proposed resolution(s) will lapse.`;

const AP01_COVER = `RESOLUTION OF THE BOARD OF DIRECTORS
[COMPANY NAME] LIMITED
Company Number: [COMPANY NUMBER]

DATE: [DATE]

WHEREAS, the Board wishes to appoint a new director of the Company; and

WHEREAS, the proposed director has consented to act and has confirmed that he or she is not disqualified from acting as a director;

BE IT RESOLVED THAT:

1. [DIRECTOR NAME] is appointed as a director of the Company with effect from [EFFECTIVE DATE], with the following particulars:
   (a) Date of birth: [DOB]
   (b) Nationality: [NATIONALITY]
   (c) Occupation: [OCCUPATION]
   (d) Service address: [ADDRESS]
   (e) Country of residence: [COUNTRY]

2. The Company Secretary (or any director) is instructed to file Form AP01 (Appointment of a director) with Companies House within 14 days of the appointment, as required by section 167 of the Companies Act 2006.

3. The register of directors and the register of directors' residential addresses be updated accordingly.

[Note: Confirm that the director's identity has been verified with Companies House where required.]

RESOLVED FURTHER, that any director is authorised to sign any document necessary to give effect to this resolution.


${S}
Director`;

const TM01_COVER = `NOTIFICATION OF DIRECTOR'S RESIGNATION/REMOVAL
[COMPANY NAME] LIMITED
Company Number: [COMPANY NUMBER]

DATE: [DATE]

The Board of Directors of the Company records that [DIRECTOR NAME] has [resigned from / been removed from] office as a director of the Company with effect from [EFFECTIVE DATE].

[If resignation:] A letter of resignation dated [DATE] was received and accepted by the Board.

[If removal:] The director was removed by ordinary resolution of the members under section 168 of the Companies Act 2006, passed at a general meeting held on [DATE].

BE IT RESOLVED THAT:

1. The termination of the appointment of [DIRECTOR NAME] as a director be entered in the register of directors.

2. The Company Secretary (or any director) is instructed to file Form TM01 (Termination of appointment of director) with Companies House within 14 days of the termination.

3. Any property and records of the Company held by the former director be returned to the Company.


${S}
Director`;

const CS01_RESOLUTION = `RESOLUTION OF THE BOARD OF DIRECTORS
[COMPANY NAME] LIMITED
Company Number: [COMPANY NUMBER]

DATE: [DATE]

WHEREAS, under the Companies Act 2006 the Company must deliver a confirmation statement (Form CS01) to Companies House at least once in every 12 months, within 14 days after the end of each review period; and

WHEREAS, the current review period of the Company ends on [REVIEW DATE];

BE IT RESOLVED THAT:

1. The directors have reviewed the information held by Companies House and confirm the following:
[ ] No change to the registered office address
[ ] No change to the directors or the company secretary
[ ] No change to the statement of capital
[ ] No change to the shareholders
[ ] No change to the persons with significant control
[ ] The intended future activities of the Company are lawful
[ ] Changes as follows: [DETAILS]

2. The confirmation statement made up to [REVIEW DATE] is approved for delivery to Companies House, and the filing fee of £[AMOUNT] is authorised.

3. [Name], Company Secretary, is authorised to deliver the confirmation statement on behalf of the Company.

RESOLVED FURTHER, that any director is authorised to deliver any accompanying forms needed to update the public register.


${S}
Director`;

const SH01_RESOLUTION = `RESOLUTIONS OF THE BOARD OF DIRECTORS
[COMPANY NAME] LIMITED
Company Number: [COMPANY NUMBER]

DATE: [DATE]

WHEREAS, [SUBSCRIBER NAME] has applied to subscribe for shares in the Company; and

WHEREAS, the directors are authorised to allot shares [under section 550 of the Companies Act 2006 / by an authority given under section 551 of the Companies Act 2006 by ordinary resolution passed on [DATE]];

BE IT RESOLVED THAT:

1. [NUMBER] [CLASS] shares of £[PAR VALUE] each in the capital of the Company be allotted to [SUBSCRIBER NAME] at a price of £[PRICE] per share, credited as fully paid, for a total consideration of £[AMOUNT].

2. The allotment is made free of pre-emption rights [as disapplied by special resolution / as no pre-emption rights apply].

3. The name of [SUBSCRIBER NAME] be entered in the register of members, and a share certificate be issued within two months of the allotment.

4. The Company Secretary (or any director) is instructed to file Form SH01 (Return of allotment of shares) with Companies House within one month of the allotment.

RESOLVED FURTHER, that any director is authorised to do all things necessary to give effect to these resolutions.


${S}
Director`;

const PSC_NOTIFICATION = `PERSONS WITH SIGNIFICANT CONTROL (PSC) NOTIFICATION
[COMPANY NAME] LIMITED
Company Number: [COMPANY NUMBER]

DATE: [DATE]

Type of notification: [NEW PSC / CHANGE TO PSC / CESSATION OF PSC]
Date of change: [EFFECTIVE DATE]

PARTICULARS OF THE PERSON WITH SIGNIFICANT CONTROL
- Name: [FULL NAME]
- Date of birth: [DOB]
- Nationality: [NATIONALITY]
- Country of residence: [COUNTRY]
- Service address: [ADDRESS]
- Usual residential address: [ADDRESS, COUNTRY]

NATURE OF CONTROL (tick all that apply)
[ ] Ownership of shares: more than 25% but not more than 50%
[ ] Ownership of shares: more than 50% but less than 75%
[ ] Ownership of shares: 75% or more
[ ] Voting rights: more than 25% but not more than 50%
[ ] Voting rights: more than 50% but less than 75%
[ ] Voting rights: 75% or more
[ ] Right to appoint or remove a majority of the directors
[ ] Significant influence or control

The directors confirm that the register of people with significant control has been updated under Part 21A of the Companies Act 2006, and that Companies House will be notified on Form PSC01, PSC04 or PSC07, as applicable, within the time required.


${S}
Director`;

const DIVIDEND_VOUCHER = `DIVIDEND VOUCHER
[COMPANY NAME] LIMITED
Company Number: [COMPANY NUMBER]
Registered Office: [ADDRESS]

DATE: [DATE]
Tax Year: [20XX/XX]

Shareholder: [SHAREHOLDER NAME]
Address: [ADDRESS]

Dividend type: [Interim/Final]
Class of shares: [CLASS]
Number of shares held: [NUMBER]
Dividend per share: £[AMOUNT]
Payment date: [PAYMENT DATE]

Net dividend paid: £[AMOUNT]
Tax credit: £0.00 (dividend tax credits were abolished from 6 April 2016)
Gross dividend: £[TOTAL]

This dividend was declared by [resolution of the directors / ordinary resolution of the members] on [DATE], out of profits available for distribution under the Companies Act 2006.

[Note: Dividends are paid without deduction of tax. Shareholders should report the dividend on their Self Assessment tax return where required.]


${S}
Director`;

export const UK_TEMPLATES: readonly DocumentTemplate[] = Object.freeze([
  {
    id: 'uk-1',
    name: 'Board Minutes (UK Companies Act)',
    category: 'Minutes',
    description: 'Board minutes compliant with UK Companies Act 2006',
    jurisdiction: 'UK',
    content: BOARD_MINUTES,
  },
  {
    id: 'uk-2',
    name: 'Written Resolution (UK)',
    category: 'Resolutions',
    description: 'Written resolution procedure under Companies Act 2006',
    jurisdiction: 'UK',
    content: WRITTEN_RESOLUTION,
  },
  {
    id: 'uk-3',
    name: 'AP01 Director Appointment Cover',
    category: 'Appointments',
    description: 'Cover resolution for Companies House AP01 filing',
    jurisdiction: 'UK',
    content: AP01_COVER,
  },
  {
    id: 'uk-4',
    name: 'TM01 Director Termination Cover',
    category: 'Resignations',
    description: 'Cover resolution for Companies House TM01 filing',
    jurisdiction: 'UK',
    content: TM01_COVER,
  },
  {
    id: 'uk-5',
    name: 'Confirmation Statement Resolution (CS01)',
    category: 'Filings',
    description: 'Resolution approving annual confirmation statement',
    jurisdiction: 'UK',
    content: CS01_RESOLUTION,
  },
  {
    id: 'uk-6',
    name: 'SH01 Allotment of Shares Resolution',
    category: 'Stock',
    description: 'Resolution for allotment of shares and SH01 filing',
    jurisdiction: 'UK',
    content: SH01_RESOLUTION,
  },
  {
    id: 'uk-7',
    name: 'PSC Notification',
    category: 'Compliance',
    description: 'Person with Significant Control notification and register update',
    jurisdiction: 'UK',
    content: PSC_NOTIFICATION,
  },
  {
    id: 'uk-8',
    name: 'Dividend Voucher (UK)',
    category: 'Financial',
    description: 'UK dividend voucher with tax credit information',
    jurisdiction: 'UK',
    content: DIVIDEND_VOUCHER,
  },
]);
